/*
 * Lays a text out inside a stretchable frame and shows it for a limited time. setText chooses the
 * lines, the frame size and timeLeft; tick counts timeLeft down, and render draws nothing once it
 * has run out. A new bubble has no time left, so it needs a text before its first tick, or that
 * tick marks it dead unless bAutoRemove is off.
 */
#include "effects/SpeechBubble.h"

#include <algorithm>

#include "effects/EffectResources.h"
#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/FrameSkin.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

namespace {

constexpr int ORIGIN_BOTTOM_LEFT = 1;
constexpr int PRINT_ALIGNMENT = 20;
constexpr float MIN_SIZE = 40.0f;
constexpr float PADDING = 20.0f;

}  // namespace

SpeechBubble::SpeechBubble(int style) : style(style) {
  pFont = gui::font("fontSmall");
  Texture* sheet = EffectResources::texture("gui-game-speechBubble");
  frame = new FrameSkin(static_cast<Quad*>(EffectResources::frame(sheet, style == 0 ? 0 : 1)));
  frame->setBorders(25, 15, 25, 15);
  bOwnsSkin = 1;
  setSkin(frame);
  setText("", 0.0);
}

void SpeechBubble::tick(double time, double dt) {
  QovBase::tick(time, dt);
  timeLeft -= dt;
  if (timeLeft <= 0.0 && bAutoRemove) bDead = 1;
}

void SpeechBubble::render() {
  if (timeLeft <= 0.0) return;
  if (gui::shadowsOn()) {
    Renderable shadow;
    Vec3 at(position.x, position.y - 4.0f, position.z);
    shadow.setTransform(pSkin, &at, nullptr, &scale);
    shadow.color = SHADOW_COLOR;
    shadow.bSkipVisibility = 1;
    shadow.render();
  }
  Renderable::render();
  const int h = pFont->maxHeight;
  const int n = static_cast<int>(lines.size());
  const float x = static_cast<float>(static_cast<int>(worldCentre.x));
  // Three lines of height 20 print at 25 above the centre, 5 above it and 15 below it.
  int y = static_cast<int>(worldCentre.y) + ((n - 1) * h) / 2 + 5;
  for (const std::string& line : lines) {
    pFont->print(x, static_cast<float>(y), 0.0f, TEXT_COLOR, PRINT_ALIGNMENT, line);
    y -= h;
  }
}

std::vector<std::string> SpeechBubble::splitAtBars(const std::string& text) {
  std::vector<std::string> pieces;
  // The added bar closes the last piece, so the loop needs no case for the tail. Two bars in a row
  // give an empty line.
  const std::string all = text + "|";
  size_t start = 0;
  for (size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1)
    pieces.push_back(all.substr(start, bar - start));
  return pieces;
}

std::vector<std::string> SpeechBubble::wrapText(const std::string& text, FontQuad* font, int maxWidth) {
  std::vector<std::string> result;
  std::string rest = text;
  while (!rest.empty()) {
    size_t lastFit = 0;
    // If no prefix is too wide, the line is everything but the final space. When "one two" fits
    // and "one two three" does not, lastFit is 7, so "one two" is cut off and "three " goes round
    // again.
    size_t cut = rest.size() - 1;
    for (size_t p = rest.find(' ', 1); p != std::string::npos; p = rest.find(' ', p + 1)) {
      if (font->measureText(rest.substr(0, p), nullptr).width > maxWidth) {
        cut = lastFit > 0 ? lastFit : p;
        break;
      }
      lastFit = p;
    }
    result.push_back(rest.substr(0, cut));
    rest.erase(0, cut + 1);
  }
  return result;
}

void SpeechBubble::setText(const std::string& text, double duration) {
  if (text.empty()) {
    timeLeft = 0.0;
    return;
  }
  // A 40-byte text stays for 4 seconds; 25 bytes or fewer get the minimum of 2.5.
  timeLeft = duration > 0.0 ? duration : std::max(2.5, 0.1 * static_cast<double>(text.size()));
  // wrapText drops the last character of its input, so without this space the text would lose a
  // letter.
  const std::string spaced = text + " ";
  if (spaced.find('|') != std::string::npos)
    lines = splitAtBars(spaced);
  else
    lines = wrapText(spaced, pFont, gui::screenWidth() / 3);
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, pFont->measureText(line, nullptr).width);
  const int n = static_cast<int>(lines.size());
  const int h = pFont->maxHeight;
  // Three lines of height 20 need 3 * 21 + 20 = 83 units of height.
  frame->setSize(std::max(MIN_SIZE, static_cast<float>(widest) + PADDING),
                 std::max(MIN_SIZE, static_cast<float>((h + 1) * n) + PADDING));
  frame->setOrigin(ORIGIN_BOTTOM_LEFT);
  updateVisual();
}
