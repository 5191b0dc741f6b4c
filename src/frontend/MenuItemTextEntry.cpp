/*
 * Edits a line of text in a string of its own and copies it to the caller's buffer while the item
 * is hovered and enabled. Each such tick gathers the frame's characters, drops them if the opening
 * key's press is still the latest, applies the rest in order and writes the buffer. The buffer is
 * read only by the constructor, so a later outside change to it is overwritten by the next active
 * tick.
 */
#include "frontend/MenuItemTextEntry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Qov.h"
#include "graphics/FontQuad.h"
#include "input/QovInput.h"

namespace {
// '!' to '_', an apostrophe again, 'a' to 'z', '{', '|', '}' and the space.
std::string makeAllowedCharacters() {
  std::string allowed;
  for (char c = '!'; c <= '_'; ++c) allowed += c;
  allowed += '\'';
  for (char c = 'a'; c <= 'z'; ++c) allowed += c;
  allowed += "{|} ";
  return allowed;
}
}  // namespace

MenuItemTextEntry::MenuItemTextEntry(float x, float y, float z, std::string caption, std::string hint, char* buffer,
                                     int32_t maxLength)
    : MenuItem(x, y, z, std::move(caption), std::move(hint)),
      allowedCharacters(makeAllowedCharacters()),
      text(buffer, strnlen(buffer, size_t(std::max(maxLength, 0)))),
      maxLength(std::max(maxLength, 0)),
      buffer(buffer) {}

MenuItemTextEntry::~MenuItemTextEntry() = default;

void MenuItemTextEntry::takeTextFromTheNextKeyPress() {
  bWaitingForAKeyPress = true;
  pressesWhenOpened = QovInput::keyPresses();
}

void MenuItemTextEntry::tick(double t, double dt) {
  MenuItem::tick(t, dt);
  if (bDisabled || !bHovered) {
    bCaretVisible = 0;
    return;
  }
  QovInput* input = qov->input;
  takeTypedCharacters(input, input ? input->getKeyHitRepeat() : 0, typedThisFrame);
  // The text is dropped before the wait is ended, and both tests use the same count: the first new
  // press keeps its own text.
  if (bWaitingForAKeyPress && QovInput::keyPresses() == pressesWhenOpened) typedThisFrame.clear();
  bWaitingForAKeyPress = bWaitingForAKeyPress && QovInput::keyPresses() == pressesWhenOpened;
  for (char c : typedThisFrame) applyKey(c);
  // The extra byte is the terminating zero; applyKey holds the text to maxLength, so the copy fits
  // in maxLength + 1 bytes.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  // The caret changes state every eighth of a second: t = 0.3 gives 2 and shows it, t = 0.4 gives
  // 3 and hides it.
  bCaretVisible = int64_t(std::trunc(t * 8.0)) % 2 == 0 ? 1 : 0;
}

void MenuItemTextEntry::takeTypedCharacters(const QovInput* input, int keyHit, std::string& out) {
  out.clear();
  if (!input) return;
  if (QovInput::isTextQueued()) {
    out += input->typedText();
    return;
  }
  if (const char hit = input->key2ascii(keyHit)) out += hit;
}

void MenuItemTextEntry::applyKey(char key) {
  if (key == 8) {
    if (!text.empty()) text.pop_back();
    return;
  }
  if (key != 0 && int32_t(text.size()) < maxLength && accepts(allowedCharacters, font, key)) text += key;
}

bool MenuItemTextEntry::accepts(const std::string& fixedSet, const FontQuad* font, char c) {
  if (fixedSet.find(c) != std::string::npos) return true;
  // Without the casts, a letter such as 0xE9 would be negative where char is signed and would fail
  // the comparison.
  return font && uint8_t(c) >= 0x80 && font->draws(uint8_t(c));
}

void MenuItemTextEntry::renderValue(Vec3 at) {
  if (caretFont != font || caretText.size() != text.size() + 1 || caretText.compare(0, text.size(), text) != 0) {
    caretText.assign(text).push_back('_');
    caretFont = font;
    caretWidth = font->measureText(caretText, nullptr).width;
  }
  // The width includes the caret even when it is hidden, so the text does not shift as the caret
  // blinks.
  Vec3 left(at.x - float(caretWidth / 2), at.y, at.z);
  drawTextAt(left, colourCurrent, 0x12, bCaretVisible ? caretText : text, false);
}
