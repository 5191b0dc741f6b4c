/*
 * Lays out and runs the message box. build measures the title, text and buttons to get the panel
 * size, then places the children from the top down with a cursor. After that each tick polls the
 * buttons, and a click stores the answer and ends the box. The layout is not recomputed when a
 * field changes later.
 */
#include "frontend/ContextMessageBox.h"

#include <algorithm>
#include <cmath>

#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ScreenHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "graphics/TextLine.h"
#include "graphics/TextSegment.h"
#include "language/Language.h"
#include "language/TextKeys.h"

// The OK caption is only a default: a box given nothing but text gets one button, and clearing the
// caption removes it.
ContextMessageBox::ContextMessageBox() : firstButtonText(qov->language->get(TextId::OK)) { bDeleteWhenDone = 1; }

ContextMessageBox::~ContextMessageBox() = default;

void ContextMessageBox::onEnter(bool bFirst) {
  Context::onEnter(bFirst);
  if (bFirst) gui::playSoundAt("pop", 1.0f);
}

void ContextMessageBox::renderContents() {
  // If the screen beneath is another message box, it draws its own lower screen in the same way,
  // so the whole chain appears.
  if (Context* below = screens::screenBelow(this)) below->frameRender();
  Context::renderContents();
}

void ContextMessageBox::build() {
  if (pResult) *pResult = -1;
  FontQuad* medium = gui::font("fontMedium");
  FontQuad* large = gui::font("fontLarge");
  // Line spacing is a quarter more than the font height: 20 gives 25.
  const int32_t step = int32_t(std::lround(medium->maxHeight * 1.25));
  const int32_t wrapWidth = int32_t(std::lround(gui::screenWidth() * 0.75));
  TextLine block(step, text, medium, wrapWidth);

  float w = 192.0f, h = 0.0f;
  if (!title.empty()) {
    w = std::max(w, float(large->measureText(title, nullptr).width));
    h = float(large->maxHeight + step);
  }
  w = std::max(w, float(block.width));
  h += float(block.height);
  int buttons = int(!firstButtonText.empty()) + int(!secondButtonText.empty());
  if (buttons > 0) {
    h += float(step + 50);
    // Room for two buttons 160 wide, centred 85 to either side: they reach from -165 to 165 with a
    // gap of 10.
    w = std::max(w, 330.0f);
  }
  if (buttons < 2) bSkipKeysEnd = 1;
  // Keeps the panel at least as wide as it is high, even for many short lines.
  w = std::max(w, h);
  panelWidth = w + 100.0f;
  panelHeight = h + 100.0f;
  appendChild(new GuiPanel(position.x, position.y, position.z, "", panelWidth, panelHeight, true));

  // h is the content height without the margin of 50 on each side, so half of it is the top of the
  // content.
  float cursor = h / 2;
  if (!title.empty()) {
    TextLabel* label = new TextLabel(position.x, position.y + cursor, position.z, title, large, 0xFFFFFFFF);
    label->bShadow = false;
    appendChild(label);
    cursor -= float(large->maxHeight + step);
  }
  for (BasicLink* node = block.firstChild; node; node = node->next) {
    TextLine* line = static_cast<TextLine*>(node);
    // A line is built from segments placed side by side; starting at minus half its width centres
    // it as a whole.
    float offset = -float(line->width / 2);
    for (BasicLink* s = line->firstChild; s; s = s->next) {
      TextSegment* segment = static_cast<TextSegment*>(s);
      // Segments without a colour of their own carry a marker value, which is replaced by white.
      uint32_t colour = segment->color == TextLine::DEFAULT_COLOR ? 0xFFFFFFFF : segment->color;
      TextLabel* label =
          new TextLabel(position.x + offset, position.y + cursor, position.z, segment->text, medium, colour);
      label->alignment = 3;
      label->bShadow = false;
      appendChild(label);
      offset += float(segment->width);
    }
    cursor -= float(step);
  }
  if (buttons == 0) return;
  cursor -= float(step);
  // Half of the 50 reserved for the button row, so the buttons sit in its middle.
  float buttonY = position.y + cursor - 25.0f;
  auto addButton = [&](const std::string& caption, float x) {
    MenuItemButton* button = new MenuItemButton(x, buttonY, position.z, caption, "");
    button->setWidth(160);
    appendChild(button);
    return button;
  };
  if (!firstButtonText.empty())
    pFirstButton = addButton(firstButtonText, buttons == 2 ? position.x - 85.0f : position.x);
  if (!secondButtonText.empty()) pSecondButton = addButton(secondButtonText, position.x + 85.0f);
}

void ContextMessageBox::tickContents(double time, double dt) {
  // The buttons must tick before they are polled.
  QovBase::tick(time, dt);
  report(pFirstButton, 0);
  report(pSecondButton, 1);
}

// The button is null when its caption was empty, and such a button never reports.
void ContextMessageBox::report(MenuItemButton* button, int32_t value) {
  if (!button || !button->wasClicked()) return;
  if (pResult) *pResult = value;
  bDone = 1;
}
