#include "input/LayoutKeyNames.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/XDesktop.h"
#include "graphics/FontQuad.h"
#include "graphics/ResourceManager.h"
#include "language/Language.h"
#include "support/InputFixture.h"

namespace {

// Keyboard codes (DIK_) of the keys the cases name.
enum : int {
  K_MINUS = 0x0C, K_EQUALS = 0x0D, K_Q = 0x10, K_W = 0x11, K_Y = 0x15, K_LBRACKET = 0x1A, K_A = 0x1E,
  K_D = 0x20, K_SEMICOLON = 0x27, K_APOSTROPHE = 0x28, K_GRAVE = 0x29, K_BACKSLASH = 0x2B, K_Z = 0x2C,
  K_X = 0x2D, K_M = 0x32, K_COMMA = 0x33, K_PERIOD = 0x34, K_MULTIPLY = 0x37, K_SPACE = 0x39, K_F1 = 0x3B
};

// The English names by position, as the language part writes them.
struct EnglishNames {
  EnglishNames() { language.fillKeyNames(Language::ENGLISH, names); }
  Language language;
  std::string names[Language::KEY_NAME_COUNT];
};

// SDL's video on an X server of the test's own for the life of the object, in place of the
// driver of the other tests, which comes back afterwards.
class X11Video {
public:
  explicit X11Video(const std::string& display) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (const char* old = std::getenv("DISPLAY")) savedDisplay = old;
    setenv("DISPLAY", display.c_str(), 1);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    bStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  ~X11Video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (savedDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", savedDisplay.c_str(), 1);
  }
  X11Video(const X11Video&) = delete;
  X11Video& operator=(const X11Video&) = delete;

  bool bStarted = false;

private:
  std::string savedDisplay;
};

}  // namespace

TEST(LayoutKeyNamesTest, UsCapsAreTheCharactersOfTheUsKeys) {
  const std::pair<int, uint8_t> cases[] = {{K_A, 'A'},         {0x02, '1'},       {K_MINUS, '-'},    {K_EQUALS, '='},
                                           {K_SEMICOLON, ';'}, {K_GRAVE, '`'},    {K_COMMA, ','},    {K_MULTIPLY, '*'},
                                           {K_SPACE, 0},       {K_F1, 0},         {0x1C, 0},         {0xC8, 0},
                                           {0, 0},             {256, 0},          {-1, 0}};
  for (auto [k, cap] : cases) EXPECT_EQ(LayoutKeyNames::usCap(k), cap) << k;
}

// What French (AZERTY) and German (QWERTZ) keyboards print, as names: the language's name of the
// US key that prints the same character, else the character where the fonts draw it, else the
// position's own name. Keys the layout prints as the US one does keep their names.
TEST(LayoutKeyNamesTest, KeysTakeTheNameOfWhatTheLayoutPrints) {
  const EnglishNames english;
  const std::string* names = english.names;
  struct Case {
    int k;
    uint8_t cap;
    bool bDrawable;
    std::string expected;
  };
  const Case cases[] = {
      {K_Q, 'A', true, names[K_A]},           {K_W, 'Z', true, names[K_Z]},
      {K_A, 'Q', true, names[K_Q]},           {K_Z, 'W', true, names[K_W]},
      {K_SEMICOLON, 'M', true, names[K_M]},   {K_M, ',', true, names[K_COMMA]},
      {K_COMMA, ';', true, names[K_SEMICOLON]}, {K_PERIOD, ':', true, ":"},
      {K_BACKSLASH, '*', true, "*"},          {K_GRAVE, 0xB2, true, "\xB2"},
      {K_GRAVE, 0xB2, false, names[K_GRAVE]}, {K_APOSTROPHE, 0xD9, true, "\xD9"},
      {K_Y, 'Z', true, names[K_Z]},           {K_LBRACKET, 0xDC, true, "\xDC"},
      {K_MINUS, 0xDF, true, "\xDF"},          {K_A, 'A', true, names[K_A]},
      {K_EQUALS, '=', true, names[K_EQUALS]}, {K_LBRACKET, 0, true, names[K_LBRACKET]},
      {K_SPACE, 0, true, names[K_SPACE]},     {K_D, 'D', false, names[K_D]},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayoutKeyNames::name(c.k, c.cap, names, c.bDrawable), c.expected) << c.k << " " << int(c.cap);
  EXPECT_EQ(names[K_COMMA], "COMMA");
  EXPECT_EQ(LayoutKeyNames::name(0, 'A', names, true), "");
}

// The real road on X: the server's layout becomes French, SDL reads it, and the input names
// player 2's default keys (up, down, left, right in the places of W, X, A, D) with the letters
// AZERTY caps print; then the layout changes to German while the game runs and the names follow.
// (The layout is set while SDL is connected: an X server left without clients resets its keymap.)
TEST(LayoutKeyNamesTest, AzertyLayoutOnXNamesPlayerTwosKeysAsPrintedAndFollowsAChange) {
  if (!XDesktop::hasProgram("Xvfb") || !XDesktop::hasProgram("setxkbmap"))
    GTEST_SKIP() << "needs Xvfb and setxkbmap to set a keyboard layout";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false));
  X11Video video(desktop.display);
  ASSERT_TRUE(video.bStarted) << SDL_GetError();
  InputFixture fixture;
  QovInput* input = fixture.start();
  EnglishNames english;
  english.language.setCurrentLanguage(Language::ENGLISH);
  const std::string* names = english.names;
  EXPECT_EQ(input->keyNames[K_W], names[K_W]) << "the server starts with a US layout";
  const auto layoutGives = [&](const std::string& layout, int k, const std::string& name) {
    EXPECT_EQ(desktop.run("setxkbmap " + layout + " 2>&1; echo $?"), "0\n");
    return XDesktop::poll(10, [&] {
      fixture.frame();
      return input->keyNames[k] == name;
    });
  };

  ASSERT_TRUE(layoutGives("fr", K_W, "Z")) << input->keyNames[K_W];
  EXPECT_EQ(input->keyNames[K_X], "X");
  EXPECT_EQ(input->keyNames[K_A], "Q");
  EXPECT_EQ(input->keyNames[K_D], "D");
  EXPECT_EQ(input->keyNames[K_Q], "A");
  EXPECT_EQ(input->keyNames[K_Z], "W");
  EXPECT_EQ(input->keyNames[K_SEMICOLON], "M");
  EXPECT_EQ(input->keyNames[K_M], names[K_COMMA]);
  EXPECT_EQ(input->keyNames[K_APOSTROPHE], "\xD9");  // Ù in the game's code page
  EXPECT_EQ(input->keyNames[K_GRAVE], "\xB2");       // ²
  EXPECT_EQ(input->keyNames[0x02], names[0x02]) << "the digit row keeps its digits";
  EXPECT_EQ(input->keyNames[K_SPACE], names[K_SPACE]);
  EXPECT_EQ(input->keyNames[1], names[1]);
  {
    // With a loaded font that draws none of them, the characters that name no US key are no
    // names: those keys keep their positions' names.
    ResourceManager resources;
    const auto glyphless = std::make_unique<FontQuad>();
    resources.addResource("fontMedium", glyphless.get());
    qov->resourceManager = &resources;
    english.language.setCurrentLanguage(Language::ENGLISH);
    qov->resourceManager = nullptr;
    EXPECT_EQ(input->keyNames[K_GRAVE], names[K_GRAVE]);
    EXPECT_EQ(input->keyNames[K_APOSTROPHE], names[K_APOSTROPHE]);
    EXPECT_EQ(input->keyNames[K_PERIOD], names[K_PERIOD]);
    EXPECT_EQ(input->keyNames[K_W], "Z");
  }

  ASSERT_TRUE(layoutGives("de", K_Y, "Z")) << input->keyNames[K_Y];
  EXPECT_EQ(input->keyNames[K_Z], "Y");
  EXPECT_EQ(input->keyNames[K_LBRACKET], "\xDC");  // Ü
  EXPECT_EQ(input->keyNames[K_MINUS], "\xDF");     // ß
  EXPECT_EQ(input->keyNames[K_W], "W");
  EXPECT_EQ(input->keyNames[K_A], "A");
}
