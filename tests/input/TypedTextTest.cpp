// Typed characters follow the keyboard layout: they come from the window system's text events
// and are turned into the current code page; key codes stay scan codes.
#include "platform/dinput8/TypedText.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/QovInput.h"
#include "support/InputFixture.h"

namespace {
// A key press as a layout delivers it: the scan code goes down, then the text it typed (none
// for keys that type nothing); then the key comes up.
void press(InputFixture& fixture, SDL_Scancode scancode, const char* text) {
  fixture.key(scancode, true);
  if (text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = fixture.windowId();
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    SDL_PushEvent(&event);
  }
  fixture.frame();
}

class CodePage {
public:
  explicit CodePage(int codePage) { TypedText::setCodePage(codePage); }
  ~CodePage() { TypedText::setCodePage(1252); }
};

constexpr int DIK_Y = 0x15, DIK_Q = 0x10, DIK_E = 0x12, DIK_SEMICOLON = 0x27, DIK_GRAVE = 0x29,
              DIK_BACKSPACE = 0x0E, DIK_RETURN = 0x1C, DIK_SPACE = 0x39;
}  // namespace

TEST(TypedTextTest, CharactersComeFromTheLayoutsTextInTheCodePage) {
  struct Case {
    int codePage;
    SDL_Scancode scancode;
    int key;
    const char* text;
    char typed;
  };
  const Case cases[] = {
      {1252, SDL_SCANCODE_Y, DIK_Y, "z", 'z'},                 // German layout: z sits where US has y
      {1252, SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON, "\xC3\xB6", char(0xF6)},  // ö, not ';'
      {1252, SDL_SCANCODE_E, DIK_E, "\xE2\x82\xAC", char(0x80)},             // the euro sign
      {1252, SDL_SCANCODE_Q, DIK_Q, "\xC5\x81", 0},            // Ł is not in 1252: refused
      {1250, SDL_SCANCODE_Q, DIK_Q, "\xC5\x81", char(0xA3)},   // ...but is in 1250
      {1250, SDL_SCANCODE_E, DIK_E, "\xC3\xAB", char(0xEB)},   // ë in both
      {1250, SDL_SCANCODE_Y, DIK_Y, "\xC5\xBA", char(0x9F)},   // ź
      {1252, SDL_SCANCODE_Y, DIK_Y, "\xF0\x9F\x98\x80", 0},     // outside every code page
      {1252, SDL_SCANCODE_Y, DIK_Y, "ab", 0},                  // two characters for one key
      {1252, SDL_SCANCODE_Y, DIK_Y, "\xC3", 0},                // broken UTF-8
      {1252, SDL_SCANCODE_SPACE, DIK_SPACE, " ", ' '},
      {1252, SDL_SCANCODE_BACKSPACE, DIK_BACKSPACE, nullptr, 8},  // control keys type no text
      {1252, SDL_SCANCODE_RETURN, DIK_RETURN, nullptr, 13},
      {1252, SDL_SCANCODE_GRAVE, DIK_GRAVE, nullptr, 0},  // a dead key types nothing yet
  };
  InputFixture fixture;
  QovInput* input = fixture.start();
  press(fixture, SDL_SCANCODE_A, "a");  // the window system delivers text
  for (const Case& c : cases) {
    CodePage codePage(c.codePage);
    press(fixture, c.scancode, c.text);
    EXPECT_EQ(input->getKeyHit(), c.key) << "key codes stay scan codes";
    EXPECT_EQ(input->key2ascii(c.key), c.typed) << c.codePage << " " << SDL_GetScancodeName(c.scancode);
    fixture.key(c.scancode, false);
    fixture.frame();
  }
}

TEST(TypedTextTest, WithoutTextEventsTheUsLayoutStays) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  press(fixture, SDL_SCANCODE_Y, nullptr);
  EXPECT_FALSE(TypedText::deliversText());
  EXPECT_EQ(input->key2ascii(DIK_Y), 'y');
  press(fixture, SDL_SCANCODE_Q, "q");
  EXPECT_TRUE(TypedText::deliversText());
  fixture.stop();
  fixture.start();  // a new keyboard device starts afresh
  EXPECT_FALSE(TypedText::deliversText());
}

TEST(TypedTextTest, TextGoesToTheKeyPressedLast) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  fixture.key(SDL_SCANCODE_LSHIFT, true);
  press(fixture, SDL_SCANCODE_Y, "Z");
  press(fixture, SDL_SCANCODE_O, "O");
  EXPECT_EQ(input->key2ascii(DIK_Y), 'Z');
  EXPECT_EQ(input->key2ascii(0x18), 'O');
  TypedText::onText("x");  // text with no key behind it (an input method) belongs to no key
  EXPECT_EQ(input->key2ascii(0x18), 'O');
  fixture.frame();
  EXPECT_EQ(input->typedText(), "x") << "...but it is typed";
}

// Every text event is queued in arrival order, with or without a key, and each frame's input
// hands over what came since the previous frame.
TEST(TypedTextTest, TextEventsAreQueuedInOrderUntilTheNextFrame) {
  struct Case {
    int codePage;
    std::vector<const char*> events;
    std::string typed;
  };
  const Case cases[] = {
      {1252, {"a", "b", "c"}, "abc"},
      {1252, {"ab", "c"}, "abc"},                        // an input method commits two at once
      {1252, {"\xC3\xAB", "\xE2\x82\xAC"}, "\xEB\x80"},  // ë and the euro sign
      {1252, {"a\xF0\x9F\x98\x80" "b"}, "ab"},           // outside every code page: left out
      {1252, {"\xC5\x81", "z"}, "z"},                    // Ł is not in 1252...
      {1250, {"\xC5\x81", "z"}, "\xA3z"},                // ...but is in 1250
      {1252, {"\xC3", "\xAB", "q"}, "q"},                // broken UTF-8
      {1252, {"\t", "\x7F"}, ""},                        // control characters are keys, not text
  };
  InputFixture fixture;
  QovInput* input = fixture.start();
  for (const Case& c : cases) {
    CodePage codePage(c.codePage);
    for (const char* text : c.events) TypedText::onText(text);
    fixture.frame();
    EXPECT_EQ(input->typedText(), c.typed) << c.codePage << " " << c.events.front();
    fixture.frame();
    EXPECT_EQ(input->typedText(), "") << "taken once";
  }
  // A flood between two frames keeps its first QUEUE_SIZE characters and loses nothing before.
  for (int i = 0; i < TypedText::QUEUE_SIZE + 100; ++i) TypedText::onText(i < TypedText::QUEUE_SIZE ? "a" : "b");
  fixture.frame();
  EXPECT_EQ(input->typedText(), std::string(TypedText::QUEUE_SIZE, 'a'));
}
