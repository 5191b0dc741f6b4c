/*
 * Checks a text field that edits its own string and copies it to a caller's character buffer. It
 * takes keys and writes the buffer only while hovered or selected, and drops characters that are
 * not allowed or exceed maxLength. The buffer needs maxLength + 1 bytes, the extra one for the
 * terminator.
 */
#include "frontend/MenuItemTextEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/WidgetFixture.h"

namespace {

class MenuItemTextEntryTest : public WidgetFixture {
protected:
  MenuItemTextEntry* makeEntry(const char* initial, int maxLength) {
    // The filler makes any byte written past the terminator visible; with zeros a stray terminator
    // would go unnoticed.
    std::memset(buffer, '#', sizeof(buffer));
    std::strcpy(buffer, initial);
    return add(new MenuItemTextEntry(0, 0, 0, "name", "", buffer, maxLength));
  }
  // The entry keeps writing here, so it must last as long as the entry does. The longest limit
  // used, 30, needs 31 of the 32 bytes.
  char buffer[32];
};

TEST_F(MenuItemTextEntryTest, HoveredEntryTypesUpToMaxLengthAndBackspaces) {
  MenuItemTextEntry* entry = makeEntry("abcdefg", 8);
  pointAt(0, 0);
  type(SDL_SCANCODE_H);
  EXPECT_EQ(entry->text, "abcdefgh");
  type(SDL_SCANCODE_X);
  EXPECT_EQ(entry->text, "abcdefgh") << "a key past maxLength is dropped";
  EXPECT_STREQ(buffer, "abcdefgh");
  type(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(entry->text, "abcdefg");
  EXPECT_STREQ(buffer, "abcdefg");
  // Eight characters and the terminator fill indexes 0 to 8, so 9 is the first byte that must stay
  // untouched.
  EXPECT_EQ(buffer[9], '#') << "nothing written past maxLength + 1 bytes";
}

TEST_F(MenuItemTextEntryTest, OnlyAllowedCharactersAreTaken) {
  struct Case {
    SDL_Scancode key;
    bool shift;
    const char* text;
  };
  const Case cases[] = {{SDL_SCANCODE_A, false, "a"},        {SDL_SCANCODE_A, true, "A"},
                        {SDL_SCANCODE_SPACE, false, " "},    {SDL_SCANCODE_APOSTROPHE, false, "'"},
                        {SDL_SCANCODE_GRAVE, false, ""},     {SDL_SCANCODE_GRAVE, true, ""},
                        {SDL_SCANCODE_F1, false, ""},        {SDL_SCANCODE_LEFT, false, ""}};
  MenuItemTextEntry* entry = makeEntry("", 20);
  pointAt(0, 0);
  for (const Case& c : cases) {
    entry->text.clear();
    // Shift is held in separate calls around the letter, so it is already down when the letter
    // arrives.
    if (c.shift) key(SDL_SCANCODE_LSHIFT, true);
    type(c.key);
    if (c.shift) key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(entry->text, c.text) << SDL_GetScancodeName(c.key) << " shift " << c.shift;
  }
  EXPECT_EQ(entry->allowedCharacters.size(), 94u);
}

TEST_F(MenuItemTextEntryTest, KeyboardFollowsThePointerAndTheCaretBlinks) {
  MenuItemTextEntry* entry = makeEntry("ab", 8);
  pointAt(0, 200);
  type(SDL_SCANCODE_C);
  EXPECT_EQ(entry->text, "ab") << "an entry away from the pointer ignores the keyboard";
  EXPECT_FALSE(entry->bCaretVisible);

  type(SDL_SCANCODE_BACKSPACE);
  std::strcpy(buffer, "zz");
  frame();
  EXPECT_STREQ(buffer, "zz") << "the buffer is left alone while not hovered";

  // Selection replaces the pointer here, which is still away from the item. Two backspaces remove
  // "ab" and the third meets an empty text.
  entry->bSelected = 1;
  type(SDL_SCANCODE_BACKSPACE);
  type(SDL_SCANCODE_BACKSPACE);
  type(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(entry->text, "");
  EXPECT_STREQ(buffer, "") << "backspace on an empty text still rewrites the buffer";

  // On for 1/8 s, off for 1/8 s, by the screen's clock.
  bool seen[2] = {false, false};
  // Each half of the blink lasts four frames of 1/32 second, so 16 frames cover two full cycles
  // and both states must turn up.
  for (int i = 0; i < 16; ++i) {
    frame(1.0 / 32.0);
    seen[entry->bCaretVisible ? 1 : 0] = true;
    // The caret shows while the number of whole eighths is even: at 0.0625 s that number is 0 and
    // it is visible, at 0.15625 s it is 1 and it is hidden.
    EXPECT_EQ(entry->bCaretVisible, int64_t(screen->time * 8.0) % 2 == 0);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(MenuItemTextEntryTest, ALongInitialBufferIsCutToMaxLength) {
  MenuItemTextEntry* entry = makeEntry("0123456789abcdef", 4);
  // The text is cut when the entry is made, but the buffer keeps its long content until the
  // hovered frame that pointAt runs.
  EXPECT_EQ(entry->text, "0123");
  pointAt(0, 0);
  EXPECT_STREQ(buffer, "0123");
}

TEST_F(MenuItemTextEntryTest, HeldKeyRepeatsWhileHovered) {
  MenuItemTextEntry* entry = makeEntry("", 30);
  pointAt(0, 0);
  key(SDL_SCANCODE_Q, true);
  frames(30);  // half a second: first press, then repeats after the delay
  key(SDL_SCANCODE_Q, false);
  // Asks only for more than one letter, so the test does not depend on the exact repeat delay and
  // rate.
  EXPECT_GT(entry->text.size(), 1u);
  EXPECT_EQ(entry->text.find_first_not_of('q'), std::string::npos);
}

}  // namespace
