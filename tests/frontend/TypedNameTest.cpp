// Names typed on any keyboard layout reach a name entry as the player typed them, in the
// current code page; characters the code page or the font lack are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/MenuItemTextEntry.h"
#include "graphics/FontQuad.h"
#include "platform/dinput8/TypedText.h"
#include "support/GeneratedFont.h"
#include "support/WidgetFixture.h"

namespace {
class TypedNameTest : public WidgetFixture {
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
  }
  ~TypedNameTest() override { TypedText::setCodePage(1252); }

  // Each key as the layout delivers it: the scan code down, its text, the scan code up.
  void typeKeys(const std::vector<std::pair<SDL_Scancode, const char*>>& keys) {
    for (const auto& [scancode, text] : keys) {
      SDL_Event down{};
      down.type = SDL_KEYDOWN;
      down.key.windowID = windowId();
      down.key.state = SDL_PRESSED;
      down.key.keysym.scancode = scancode;
      SDL_PushEvent(&down);
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      typed.text.windowID = windowId();
      SDL_strlcpy(typed.text.text, text, sizeof(typed.text.text));
      SDL_PushEvent(&typed);
      frame();
      key(scancode, false);
    }
  }

  FontQuad* font = nullptr;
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
