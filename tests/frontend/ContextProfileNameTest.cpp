/*
 * Types into the name entry through simulated keys and checks the raw buffer, the label and the
 * profile that comes out. The buffer keeps what was typed, spaces included; trimming happens when
 * the name is accepted, by Return or the OK button. Accepting creates the profile, makes it
 * current, switches the in-game help on and writes both records to disk.
 */
#include "frontend/ContextProfileName.h"

#include <gtest/gtest.h>

#include "frontend/MenuItemButton.h"
#include "graphics/TextLabel.h"
#include "support/MenuScreenFixture.h"
#include "support/UserFiles.h"

namespace {

class ContextProfileNameTest : public MenuScreenFixture {
protected:
  ContextProfileName* openEntry(bool bCancellable = true) { return open(new ContextProfileName(bCancellable)); }
  // Shift is released again afterwards, so the next plain type() gives a lower-case letter.
  void typeShifted(SDL_Scancode scancode) {
    key(SDL_SCANCODE_LSHIFT, true);
    type(scancode);
    key(SDL_SCANCODE_LSHIFT, false);
  }
};

TEST_F(ContextProfileNameTest, AllowedCharacters) {
  const std::string& allowed = ContextProfileName::kAllowedNameChars;
  // Space to '}' is 94 characters; without the backtick 93 remain.
  EXPECT_EQ(allowed.size(), 93u);
  for (char c : {' ', '!', 'A', 'z', '}', '0', '_'}) EXPECT_NE(allowed.find(c), std::string::npos) << c;
  for (char c : {'`', '~', '\t', '\x7F', '\r'}) EXPECT_EQ(allowed.find(c), std::string::npos) << int(c);
}

TEST_F(ContextProfileNameTest, TrimmedNameBecomesTheCurrentProfile) {
  // Starts at 0, so that the 1 below can only come from accepting the name.
  settings().bInGameHelp = 0;
  makeProfiles({"Ada"});
  auto* entry = openEntry();
  for (SDL_Scancode scancode : {SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE}) type(scancode);
  typeShifted(SDL_SCANCODE_A);
  for (SDL_Scancode scancode : {SDL_SCANCODE_C, SDL_SCANCODE_E, SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE}) type(scancode);
  EXPECT_EQ(entry->nameBuffer, "  Ace  ");
  // Key down only: the entry is done but not yet retired, so it can still be read.
  key(SDL_SCANCODE_RETURN, true);
  EXPECT_TRUE(entry->bDone);
  EXPECT_EQ(profiles().countProfiles(), 2);
  EXPECT_EQ(profiles().current().getName(), "Ace");
  EXPECT_EQ(settings().bInGameHelp, 1);
  // The new player and the help switch are on disk at once, not only at exit.
  EXPECT_EQ(storedRecord("QZ5.pro", ProfileManager::BODY_SIZE), profiles().toBytes());
  EXPECT_EQ(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), settings().toBytes());
}

TEST_F(ContextProfileNameTest, NameKeepsFifteenAllowedCharacters) {
  auto* entry = openEntry();
  type(SDL_SCANCODE_GRAVE);       // backtick
  typeShifted(SDL_SCANCODE_GRAVE);  // tilde
  EXPECT_EQ(entry->nameBuffer, "");
  // One more than fits; the sixteenth is dropped.
  for (int i = 0; i < 16; ++i) type(SDL_SCANCODE_B);
  EXPECT_EQ(entry->nameBuffer, std::string(15, 'b'));
}

TEST_F(ContextProfileNameTest, BackspaceRemovesWithASoundOnlyWhenThereIsSomething) {
  auto* entry = openEntry();
  // Drops a sound left over from opening the entry, so the next check hears only the backspace.
  takeSound(popSound);
  type(SDL_SCANCODE_BACKSPACE);
  EXPECT_FALSE(takeSound(popSound));
  type(SDL_SCANCODE_Q);
  EXPECT_TRUE(takeSound(popSound));
  type(SDL_SCANCODE_BACKSPACE);
  EXPECT_TRUE(takeSound(popSound));
  EXPECT_EQ(entry->nameBuffer, "");
}

TEST_F(ContextProfileNameTest, BlankNameKeepsOkDisabled) {
  makeProfiles({"Ada"});
  auto* entry = openEntry();
  // A lone space trims to nothing, so neither Return nor a click on OK may accept it. With the "z"
  // added the buffer has a leading space, and the profile is named "z".
  type(SDL_SCANCODE_SPACE);
  EXPECT_TRUE(entry->pOkButton->bDisabled);
  type(SDL_SCANCODE_RETURN);
  clickAt(0.0f, -80.0f);
  EXPECT_FALSE(entry->bDone);
  EXPECT_EQ(profiles().countProfiles(), 1);
  type(SDL_SCANCODE_Z);
  EXPECT_FALSE(entry->pOkButton->bDisabled);
  pressAt(0.0f, -80.0f);
  EXPECT_TRUE(entry->bDone);
  EXPECT_EQ(profiles().current().getName(), "z");
}

TEST_F(ContextProfileNameTest, TwoKeysInOneFrameTakeTheLowerCode) {
  auto* entry = openEntry();
  // B is queued first, so the result shows that the lower scan code decides and not the order of
  // arrival. The other key is lost for this frame.
  pushKey(SDL_SCANCODE_B, true);  // scan code 0x30
  pushKey(SDL_SCANCODE_A, true);  // scan code 0x1E
  frame();
  EXPECT_EQ(entry->nameBuffer, "a");
}

TEST_F(ContextProfileNameTest, LabelIsCentredWithABlinkingCursor) {
  auto* entry = openEntry();
  type(SDL_SCANCODE_W);
  type(SDL_SCANCODE_W);
  // The width is measured without the cursor and halved as an integer, so the label does not shift
  // as the cursor blinks: 27 pixels would give -13.
  const int width = entry->pNameLabel->font->measureText("ww", nullptr).width;
  EXPECT_EQ(entry->pNameLabel->position.x, float(-(width / 2)));
  bool bWithCursor = false, bWithout = false;
  // Twelve frames must show both phases of the blink.
  for (int i = 0; i < 12; ++i) {
    frame();
    bWithCursor |= entry->pNameLabel->text == "ww_";
    bWithout |= entry->pNameLabel->text == "ww";
  }
  EXPECT_TRUE(bWithCursor);
  EXPECT_TRUE(bWithout);
}

TEST_F(ContextProfileNameTest, OnlyACancellableEntryClosesOnEscape) {
  for (bool bCancellable : {false, true}) {
    auto* entry = openEntry(bCancellable);
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    // The pointer is only compared, because a closed entry may already be deleted. The entry that
    // ignored Escape is finished by hand below.
    EXPECT_EQ(top() == entry, !bCancellable);
    if (!bCancellable) {
      entry->bDone = 1;
      frame();
    }
  }
}

}  // namespace
