// Names typed on any keyboard layout reach a name entry and the new player's name screen as the
// player typed them, in the current code page; characters the code page or the font lack are
// refused. A typed name keeps its bytes through the profile file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ContextProfileName.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemTextEntry.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "platform/dinput8/TypedText.h"
#include "support/GeneratedFont.h"
#include "support/MenuScreenFixture.h"
#include "support/UserFiles.h"

namespace {
using Keys = std::vector<std::pair<SDL_Scancode, const char*>>;

class TypedNameTest : public MenuScreenFixture {
protected:
  TypedNameTest() {
    Texture* glyphs = makeGlyphTexture(256, 8, 16);
    holder->appendChild(glyphs);
    font = new FontQuad;
    font->bCacheEnabled = false;
    font->addSourceTexture(glyphs, 0);
    holder->appendChild(font);
    std::memset(buffer, 0, sizeof(buffer));
    entry = add(new MenuItemTextEntry(0, 0, 0, "name", "", buffer, 20));
    entry->font = font;
    pointAt(0, 0);
    // The name screen's font draws the code page's upper half but one symbol.
    nameFont = gui::font("fontLarge");
    Texture* upperHalf = makeGlyphTexture(96, 12, 24);
    holder->appendChild(upperHalf);
    nameFont->addSourceTexture(upperHalf, 0xA0);
    nameFont->symbolData[0xA4].pGlyphQuad = nullptr;  // a symbol it cannot draw
  }
  ~TypedNameTest() override { TypedText::setCodePage(1252); }

  // Each key as the layout delivers it: the scan code down, its text, the scan code up.
  void typeKeys(const Keys& keys) {
    for (const auto& [scancode, text] : keys) {
      pushKey(scancode, true);
      pushText(text);
      frame();
      key(scancode, false);
    }
  }
  // One character per text event, all before the next frame: every third as a whole key press
  // (down, text, up: the polled key table never sees it), the others as text without a key.
  void pushOneFrameOfTyping(const std::string& characters) {
    for (size_t i = 0; i < characters.size(); ++i) {
      if (i % 3 == 0) pushKey(SDL_SCANCODE_A, true);
      pushText(characters.substr(i, 1).c_str());
      if (i % 3 == 0) pushKey(SDL_SCANCODE_A, false);
    }
  }

  // The name typed on the new player's screen, which then takes it with Return.
  std::string typeProfileName(const Keys& keys) {
    auto* nameScreen = open(new ContextProfileName);
    EXPECT_EQ(nameScreen->pNameLabel->font, nameFont);
    typeKeys(keys);
    const std::string typed = nameScreen->nameBuffer;
    type(SDL_SCANCODE_RETURN);
    EXPECT_EQ(top(), screen) << "the name screen closes on Return";
    return typed;
  }

  FontQuad* font = nullptr;
  FontQuad* nameFont = nullptr;
  MenuItemTextEntry* entry = nullptr;
  char buffer[32];
};
}  // namespace

TEST_F(TypedNameTest, AccentedNameArrivesUnchanged) {
  typeKeys({{SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_O, "o"}, {SDL_SCANCODE_E, "\xC3\xAB"}});
  EXPECT_EQ(entry->text, "Zo\xEB");
  EXPECT_STREQ(buffer, "Zo\xEB");
}

TEST_F(TypedNameTest, CentralEuropeanEditionTakesPolishLetters) {
  TypedText::setCodePage(1250);
  typeKeys({{SDL_SCANCODE_L, "\xC5\x81"}, {SDL_SCANCODE_O, "\xC3\xB3"}, {SDL_SCANCODE_D, "d"},
            {SDL_SCANCODE_Z, "\xC5\xBA"}});
  EXPECT_EQ(entry->text, "\xA3\xF3" "d\x9F");  // Łódź in code page 1250
}

TEST_F(TypedNameTest, GermanLayoutTypesWhatItsKeysSay) {
  // The German layout's z and y sit where the US layout has y and z.
  typeKeys({{SDL_SCANCODE_Y, "z"}, {SDL_SCANCODE_Z, "y"}, {SDL_SCANCODE_SEMICOLON, "\xC3\xB6"}});
  EXPECT_EQ(entry->text, "zy\xF6");
}

TEST_F(TypedNameTest, CharactersOutsideTheCodePageOrTheFontAreRefused) {
  font->symbolData[0xA4].pGlyphQuad = nullptr;  // a symbol this font cannot draw
  typeKeys({{SDL_SCANCODE_A, "a"},
            {SDL_SCANCODE_L, "\xC5\x81"},          // Ł: not in 1252
            {SDL_SCANCODE_4, "\xC2\xA4"},          // ¤: in 1252, not in the font
            {SDL_SCANCODE_E, "\xF0\x9F\x98\x80"},  // not in any code page
            {SDL_SCANCODE_B, "b"}});
  EXPECT_EQ(entry->text, "ab");
}

// The new player's screen shares the entry's rule: the code page's letters its font draws.
TEST_F(TypedNameTest, ProfileNameTakesTheLettersOfTheLayoutAndCodePage) {
  struct Case {
    int codePage;
    Keys keys;
    std::string name;
  } cases[] = {
      {1252, {{SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_O, "o"}, {SDL_SCANCODE_E, "\xC3\xAB"}}, "Zo\xEB"},
      {1250,
       {{SDL_SCANCODE_L, "\xC5\x81"}, {SDL_SCANCODE_O, "\xC3\xB3"}, {SDL_SCANCODE_D, "d"}, {SDL_SCANCODE_Z, "\xC5\xBA"}},
       "\xA3\xF3" "d\x9F"},
      // German layout: z sits where the US layout has y.
      {1252, {{SDL_SCANCODE_Y, "z"}}, "z"},
      {1252,
       {{SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_L, "\xC5\x81"},          // Ł: not in 1252
        {SDL_SCANCODE_4, "\xC2\xA4"},          // ¤: in 1252, not in the font
        {SDL_SCANCODE_E, "\xF0\x9F\x98\x80"},  // not in any code page
        {SDL_SCANCODE_B, "b"}},
       "ab"},
  };
  for (const Case& c : cases) {
    TypedText::setCodePage(c.codePage);
    EXPECT_EQ(typeProfileName(c.keys), c.name) << c.name;
    EXPECT_EQ(profiles().current().getName(), c.name);
  }
  EXPECT_EQ(profiles().countProfiles(), 4);
}

// What the screen saved is what a later start reads, and saving that again changes no byte.
TEST_F(TypedNameTest, TypedNamesSurviveTheProfileFileByteForByte) {
  typeProfileName({{SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_O, "o"}, {SDL_SCANCODE_E, "\xC3\xAB"}});
  TypedText::setCodePage(1250);
  typeProfileName(
      {{SDL_SCANCODE_L, "\xC5\x81"}, {SDL_SCANCODE_O, "\xC3\xB3"}, {SDL_SCANCODE_D, "d"}, {SDL_SCANCODE_Z, "\xC5\xBA"}});
  const std::string path = ProfileData::getProfileFilePath();
  const std::string saved = readWholeFile(path);
  const std::vector<uint8_t> body = storedRecord(ProfileData::getProfileFileName(), ProfileManager::BODY_SIZE);
  ASSERT_EQ(body, profiles().toBytes());

  ProfileManager reloaded;
  ASSERT_EQ(reloaded.countProfiles(), 2);
  std::vector<std::string> names;
  for (const ProfileData& profile : reloaded.profiles)
    if (profile.name[0] != 0) names.push_back(profile.getName());
  EXPECT_EQ(names, (std::vector<std::string>{"Zo\xEB", "\xA3\xF3" "d\x9F"}));
  EXPECT_EQ(reloaded.toBytes(), body);
  ASSERT_TRUE(reloaded.saveFile());
  EXPECT_EQ(readWholeFile(path), saved);
}

// Thirty characters typed within one frame at 15 frames a second reach the focused entry in order.
TEST_F(TypedNameTest, EveryTextEventOfASlowFrameArrivesInOrder) {
  const std::string thirty = "The quick brown fox jumps over";
  ASSERT_EQ(thirty.size(), 30u);
  char wide[41] = {};
  entry->bDisabled = 1;
  auto* wideEntry = add(new MenuItemTextEntry(0, 0, 0, "message", "", wide, 40));
  wideEntry->font = font;
  pointAt(0, 0);
  pushOneFrameOfTyping(thirty);
  frame(1.0 / 15.0);
  EXPECT_EQ(wideEntry->text, thirty);
  EXPECT_STREQ(wide, thirty.c_str());

  auto* nameScreen = open(new ContextProfileName);
  pushOneFrameOfTyping(thirty);
  frame(1.0 / 15.0);
  EXPECT_EQ(nameScreen->nameBuffer, thirty.substr(0, ContextProfileName::MAX_NAME_LENGTH)) << "the first fifteen, in order";
}

// A dead key types nothing itself; the letter composed with it comes as the next key's text.
// An input method commits text with no key at all, after its composition events.
TEST_F(TypedNameTest, ComposedTextReachesTheNameScreen) {
  auto* nameScreen = open(new ContextProfileName);
  typeKeys({{SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_O, "o"}});
  pushKey(SDL_SCANCODE_APOSTROPHE, true);  // the dead key: no text
  frame(1.0 / 15.0);
  key(SDL_SCANCODE_APOSTROPHE, false);
  EXPECT_EQ(nameScreen->nameBuffer, "Zo");
  typeKeys({{SDL_SCANCODE_E, "\xC3\xAB"}});
  pushText("y", SDL_TEXTEDITING);
  pushText("\xC3\xBF" "e");  // ÿ then e in one commit
  frame(1.0 / 15.0);
  EXPECT_EQ(nameScreen->nameBuffer, "Zo\xEB\xFF" "e");
  type(SDL_SCANCODE_RETURN);
  EXPECT_EQ(profiles().current().getName(), "Zo\xEB\xFF" "e");
}

// Backspace and Return pressed and let go within one slow frame count, in their place among
// the letters.
TEST_F(TypedNameTest, ShortPressesOfTheEditingKeysKeepTheirPlace) {
  makeProfiles({"Ada"});
  auto* nameScreen = open(new ContextProfileName);
  pushOneFrameOfTyping("Abc");
  for (SDL_Scancode scancode : {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE}) {
    pushKey(scancode, true);
    pushKey(scancode, false);
  }
  pushOneFrameOfTyping("dy");
  frame(1.0 / 15.0);
  EXPECT_EQ(nameScreen->nameBuffer, "Ady");
  pushKey(SDL_SCANCODE_RETURN, true);
  pushKey(SDL_SCANCODE_RETURN, false);
  frame(1.0 / 15.0);
  frame(1.0 / 15.0);
  EXPECT_EQ(top(), screen) << "Return took the name and closed the screen";
  EXPECT_EQ(profiles().current().getName(), "Ady");
}
