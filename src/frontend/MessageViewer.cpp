/*
 * Keeps a short queue of coloured lines and draws them one below the other. addMessage leaves
 * splitting, wrapping and markup to a temporary TextLine and copies out its segments. lines and
 * lineColours are parallel queues, so every push or pop must be done on both. tick derives the
 * opacity from the age of the last message, and render draws with it.
 */
#include "frontend/MessageViewer.h"

#include <cmath>

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "frontend/remapClamped.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLine.h"
#include "graphics/TextSegment.h"

MessageViewer::MessageViewer() : wrapWidth(gui::screenWidth() - 10) { setFont(gui::font("fontMedium")); }

MessageViewer::~MessageViewer() = default;

void MessageViewer::setFont(FontQuad* newFont) {
  font = newFont;
  // The step is negative because y grows upwards, so adding it moves down one line.
  lineStep = -float(font->maxHeight);
}

void MessageViewer::addMessage(std::string text) {
  qovLog("MessageViewer::addMessage", "> %s", text.c_str());
  TextLine block(int32_t(std::fabs(lineStep)), text, font, wrapWidth);
  for (BasicLink* line = block.firstChild; line; line = line->next)
    for (BasicLink* piece = line->firstChild; piece; piece = piece->next) {
      lines.push_back(static_cast<TextSegment*>(piece)->text);
      lineColours.push_back(static_cast<TextSegment*>(piece)->color);
    }
  while (lines.size() > maxLines) {
    lines.pop_front();
    lineColours.pop_front();
  }
  lastMessageTime = qov->getTime();
}

void MessageViewer::tick(double, double) {
  if (fadeTime > 0.0) {
    double end = lastMessageTime + fadeTime;
    // The fade takes the last second: with a fadeTime of 5 the opacity is 1 until 4 seconds after
    // the message, 0.5 at 4.5 and 0 from 5 on.
    opacity = float(1.0 - inverseLerpClamped(end - 1.0, end, qov->getTime()));
  } else {
    opacity = 1.0f;
  }
}

void MessageViewer::render() {
  if (opacity <= 0.0f) return;
  const size_t count = lines.size();
  float y = position.y;
  // Raises the first line so that the last one lands on position.y: three lines with a step of -10
  // start 20 higher.
  if (bAnchorBottom && count > 0) y = position.y - float(count - 1) * lineStep;
  for (size_t i = 0; i < count; ++i) {
    uint32_t base = lineColours[i] == TextLine::DEFAULT_COLOR ? colour : lineColours[i];
    uint32_t c = gui::withAlpha(base, uint32_t(int32_t(opacity * float(base >> 24))));
    if (bDimOlder && i + 1 < count) c = gui::scaleRGB(c, 0.5f);
    font->print(position.x, y, position.z, c, alignment, lines[i]);
    y += lineStep;
  }
}
