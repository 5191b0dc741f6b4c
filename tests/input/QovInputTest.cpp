#include "input/QovInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/MemoryIniFile.h"
#include "language/Language.h"
#include "platform/dinput8/WinUserInput.h"
#include "platform/d3d8/D3D8Display.h"
#include "support/InputFixture.h"

namespace {

// Positions of the lines in the log, in the order given; npos for a missing line.
std::vector<size_t> positionsOf(const std::string& log, const std::vector<std::string>& lines) {
  std::vector<size_t> positions;
  for (const std::string& line : lines) positions.push_back(log.find("QovInput::" + line));
  return positions;
}

void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  std::vector<size_t> positions = positionsOf(log, lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_NE(positions[i], std::string::npos) << lines[i] << "\n" << log;
    if (i > 0) {
      EXPECT_LT(positions[i - 1], positions[i]) << lines[i];
    }
  }
}

// A virtual joystick with two axes and four buttons, attached for the life of the object.
class VirtualJoystick {
public:
  VirtualJoystick() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    if (index >= 0) joystick = SDL_JoystickOpen(index);
  }
  ~VirtualJoystick() {
    if (joystick) SDL_JoystickClose(joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  std::string name() const { return SDL_JoystickNameForIndex(index); }
  void axis(int which, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, which, value); }
  void button(int which, bool down) { SDL_JoystickSetVirtualButton(joystick, which, down ? 1 : 0); }
  void detach() {
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
  }

  int index = -1;
  SDL_Joystick* joystick = nullptr;
};

bool down(const QovInput& input, int k) { return input.isKeyDown(k); }

// The messages of the input's own log lines, in order (time prefix dropped).
std::vector<std::string> inputMessages(const std::string& log) {
  std::vector<std::string> messages;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab != std::string::npos && line.compare(tab + 1, 10, "QovInput::") == 0) messages.push_back(line.substr(tab + 1));
    start = end + 1;
  }
  return messages;
}

}  // namespace

TEST(QovInputTest, StartupWritesMissingKeysInOrderAndKeepsGivenOnes) {
  InputFixture fixture;
  MemoryIniFile& config = *qov->config;
  config.setBool("QovInput", "bSwapMouseButtons", true);
  config.setDouble("QovInput", "repeatRate", 0.5);
  QovInput* input = fixture.start();
  EXPECT_TRUE(input->bSwapMouseButtons);
  EXPECT_DOUBLE_EQ(input->repeatRate, 0.5);
  EXPECT_DOUBLE_EQ(input->repeatDelay, 0.25);
  EXPECT_TRUE(input->bTrackKeyboard && input->bTrackMouse && input->bTrackJoystick);
  // The same keys written in the same order into a fresh file give the same text.
  MemoryIniFile expected("expected.cfg");
  expected.setBool("QovInput", "bSwapMouseButtons", true);
  expected.setDouble("QovInput", "repeatRate", 0.5);
  expected.setBool("QovInput", "bTrackKeyboard", true);
  expected.setBool("QovInput", "bTrackMouse", true);
  expected.setBool("QovInput", "bTrackJoystick", true);
  expected.setDouble("QovInput", "joystickDeadZone", 0.2);
  expected.setDouble("QovInput", "repeatDelay", 0.25);
  std::string text = config.toText();
  EXPECT_EQ(text, expected.toText());
  EXPECT_NE(text.find("bSwapMouseButtons=Yes"), std::string::npos);
  ASSERT_NE(input->keyboardDevice, nullptr);
  ASSERT_NE(input->mouseDevice, nullptr);
}

TEST(QovInputTest, StartupLogsEachDeviceAndOpensOnlyTrackedOnes) {
  InputFixture fixture;
  qov->config->setBool("QovInput", "bTrackMouse", false);
  qov->config->setBool("QovInput", "bTrackJoystick", false);
  QovInput* input = fixture.start();
  EXPECT_EQ(input->mouseDevice, nullptr);
  EXPECT_EQ(input->joystickDevice, nullptr);
  std::string log = fixture.engine.logText();
  expectInOrder(log, {"QovInput(): Starting...", "QovInput(): Grabbing keyboard.", "QovInput(): Started."});
  EXPECT_EQ(log.find("Grabbing mouse."), std::string::npos);
  // Without a mouse the pointer stays at the centre and the mouse cannot be given back.
  fixture.motion(50, 50);
  fixture.frame();
  EXPECT_EQ(input->pointer.x, 400.0f);
  input->setMouseAcquired(false, 0, 0, 0);
  EXPECT_TRUE(input->bMouseAcquired);
}

TEST(QovInputTest, WithoutAJoystickTheSearchIsLoggedAndItsKeysStayUp) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  if (input->joystickDevice) GTEST_SKIP() << "a joystick is attached to this machine";
  EXPECT_EQ(inputMessages(fixture.engine.logText()),
            (std::vector<std::string>{"QovInput::QovInput(): Starting...", "QovInput::QovInput(): Grabbing keyboard.",
                                      "QovInput::QovInput(): Grabbing mouse.",
                                      "QovInput::QovInput(): Did not find any joysticks.",
                                      "QovInput::QovInput(): Started."}));
  fixture.frame();
  for (int k = QovInput::KEY_JOY_UP; k < QovInput::KEY_JOY_BUTTON0 + 32; ++k) EXPECT_FALSE(down(*input, k)) << k;
}

TEST(QovInputTest, JoystickIsFoundAndReadWithDeadZone) {
  VirtualJoystick joystick;
  if (joystick.index < 0) GTEST_SKIP() << "no virtual joystick support: " << SDL_GetError();
  InputFixture fixture;
  QovInput* input = fixture.start();
  ASSERT_NE(input->joystickDevice, nullptr);
  std::string name = joystick.name();
  expectInOrder(fixture.engine.logText(),
                {"QovInput(): Starting...", "QovInput(): Grabbing keyboard.", "QovInput(): Grabbing mouse.",
                 "enumerateCallback(): Using joystick: " + name + " (" + name + ")", "QovInput(): Grabbing joystick.",
                 "QovInput(): Started."});

  struct Case {
    Sint16 x, y;
    bool up, downKey, left, right;
  };
  const Case cases[] = {
      {6000, -6000, false, false, false, false},  // inside the 20 % dead zone
      {0, -20000, true, false, false, false},
      {-20000, 20000, false, true, true, false},  // a diagonal presses two keys
      {32767, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    joystick.axis(0, c.x);
    joystick.axis(1, c.y);
    fixture.frame();
    EXPECT_EQ(down(*input, 256), c.up) << c.x << "," << c.y;
    EXPECT_EQ(down(*input, 257), c.downKey) << c.x << "," << c.y;
    EXPECT_EQ(down(*input, 258), c.left) << c.x << "," << c.y;
    EXPECT_EQ(down(*input, 259), c.right) << c.x << "," << c.y;
  }
  EXPECT_EQ(input->joyState.lX, 1000);

  joystick.button(2, true);
  fixture.frame();
  EXPECT_TRUE(input->isKeyHit(274));
  EXPECT_EQ(input->getKeyHit(), 274);
  // Unplugged while held: every joystick key goes up.
  joystick.detach();
  fixture.frame();
  EXPECT_FALSE(down(*input, 274));
  EXPECT_FALSE(down(*input, 259));
}

TEST(QovInputTest, JoystickEdgesAreFoundWithoutKeyboard) {
  VirtualJoystick joystick;
  if (joystick.index < 0) GTEST_SKIP() << "no virtual joystick support";
  InputFixture fixture;
  qov->config->setBool("QovInput", "bTrackKeyboard", false);
  QovInput* input = fixture.start();
  joystick.button(0, true);
  fixture.frame();
  EXPECT_TRUE(input->isKeyHit(272));
  fixture.frame();
  EXPECT_FALSE(input->isKeyHit(272));
  EXPECT_TRUE(down(*input, 272));
}

// A button pressed and released between two reads (both changes reach SDL before the read).
TEST(QovInputTest, JoystickButtonTappedBetweenTwoReadsIsReadOnce) {
  VirtualJoystick joystick;
  if (joystick.index < 0) GTEST_SKIP() << "no virtual joystick support";
  InputFixture fixture;
  QovInput* input = fixture.start();
  ASSERT_NE(input->joystickDevice, nullptr);
  joystick.button(1, true);
  SDL_JoystickUpdate();
  joystick.button(1, false);
  SDL_JoystickUpdate();
  fixture.frame(0.125);
  EXPECT_TRUE(input->isKeyHit(273));
  fixture.frame(0.125);
  EXPECT_FALSE(down(*input, 273));
  joystick.button(1, true);
  for (int frame = 0; frame < 3; ++frame) {
    fixture.frame(0.125);
    EXPECT_TRUE(down(*input, 273)) << frame;
    EXPECT_EQ(input->isKeyHit(273), frame == 0) << frame;
  }
  joystick.button(1, false);
  fixture.frame(0.125);
  EXPECT_FALSE(down(*input, 273));
}

TEST(QovInputTest, JoystickWithoutPropertiesIsRemoved) {
  VirtualJoystick joystick;
  if (joystick.index < 0) GTEST_SKIP() << "no virtual joystick support";
  InputFixture fixture;
  failJoystickPropertiesForTests(true);
  QovInput* input = fixture.start();
  failJoystickPropertiesForTests(false);
  EXPECT_EQ(input->joystickDevice, nullptr);
  expectInOrder(fixture.engine.logText(),
                {"QovInput(): Grabbing joystick.", "QovInput(): Error: Can't set range X.",
                 "QovInput(): Error: Can't set range Y.", "QovInput(): Error: Can't set deadzone X.",
                 "QovInput(): Error: Can't set deadzone Y.",
                 "QovInput(): Joystick initialization failed. Removing joystick...", "QovInput(): Started."});
  joystick.button(0, true);
  fixture.frame();
  EXPECT_FALSE(down(*input, 272));
}

TEST(QovInputTest, KeysAreHitOnTheirFirstFrameOnly) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  fixture.key(SDL_SCANCODE_S, true);
  fixture.key(SDL_SCANCODE_A, true);
  fixture.frame();
  EXPECT_TRUE(input->isKeyHit(0x1E));
  EXPECT_TRUE(QovInput::isKeyHit(0x1F, input));
  EXPECT_EQ(input->getKeyHit(), 0x1E);
  EXPECT_EQ(input->getKeyHit(), 0x1E);
  fixture.frame();
  EXPECT_EQ(input->getKeyHit(), 0);
  EXPECT_TRUE(down(*input, 0x1E));
  fixture.key(SDL_SCANCODE_A, false);
  fixture.frame();
  EXPECT_FALSE(down(*input, 0x1E));
  EXPECT_TRUE(down(*input, 0x1F));
}

// Presses and releases arriving between two reads (one read per frame), for a key and a mouse
// button: every press is read as down by one read at least, and a press after a release that
// was not read yet is read after an up, so that it is a press of its own. Per frame: the events
// before its read ("d" down, "u" up, "r" the system's repeat of a held key) and what the read
// shows ('1' down) and whether it is a hit.
TEST(QovInputTest, EveryPressBetweenTwoReadsIsReadAsAPress) {
  struct Case {
    const char* what;
    std::vector<std::string> events;
    std::string reads, hits;
  };
  const Case cases[] = {
      {"a tap between two reads", {"du", "", ""}, "100", "100"},
      {"a held key", {"d", "", "", "u", ""}, "11100", "10000"},
      {"released and pressed again between two reads", {"d", "ud", "", "u", ""}, "10100", "10100"},
      {"two taps between two reads after a held read", {"d", "udu", "", ""}, "1010", "1010"},
      {"a tap after a tap that was not read up yet", {"du", "du", "", ""}, "1010", "1010"},
      {"repeats of a held key", {"d", "r", "r", "ru", ""}, "11100", "10000"},
  };
  for (const bool bMouse : {false, true}) {
    for (const Case& c : cases) {
      if (bMouse && std::string(c.what).find("repeat") != std::string::npos) continue;
      SCOPED_TRACE(std::string(bMouse ? "mouse button: " : "key: ") + c.what);
      InputFixture fixture;
      QovInput* input = fixture.start();
      std::string reads, hits;
      for (const std::string& events : c.events) {
        for (char event : events) {
          if (bMouse)
            fixture.button(SDL_BUTTON_LEFT, event == 'd');
          else
            fixture.key(SDL_SCANCODE_A, event != 'u', event == 'r');
        }
        fixture.frame(0.125);
        reads += (bMouse ? input->mouseState.rgbButtons[0] == 0x80 : down(*input, 0x1E)) ? '1' : '0';
        hits += (bMouse ? input->isMouseButtonHit() : input->isKeyHit(0x1E)) ? '1' : '0';
      }
      EXPECT_EQ(reads, c.reads);
      EXPECT_EQ(hits, c.hits);
    }
  }
}

// Quick taps of a toggle (Escape, a mouse button) at 8 frames a second: N presses between two
// reads are N hits on N later reads, each read down once with an up read between them.
TEST(QovInputTest, QuickPressesBetweenTwoReadsAreEachAHit) {
  for (const bool bMouse : {false, true}) {
    for (const int presses : {2, 3, 9}) {
      SCOPED_TRACE(std::string(bMouse ? "mouse button, " : "key, ") + std::to_string(presses) + " presses");
      InputFixture fixture;
      QovInput* input = fixture.start();
      for (int i = 0; i < presses; ++i) {
        if (bMouse) {
          fixture.button(SDL_BUTTON_LEFT, true);
          fixture.button(SDL_BUTTON_LEFT, false);
        } else {
          fixture.key(SDL_SCANCODE_ESCAPE, true);
          fixture.key(SDL_SCANCODE_ESCAPE, false);
        }
      }
      std::string reads;
      bool bToggled = false;
      int hits = 0;
      for (int frame = 0; frame < 2 * presses + 2; ++frame) {
        fixture.frame(0.125);
        const bool bHit = bMouse ? input->isMouseButtonHit() : input->isKeyHit(0x01);
        hits += bHit ? 1 : 0;
        bToggled ^= bHit;
        reads += (bMouse ? input->mouseState.rgbButtons[0] == 0x80 : down(*input, 0x01)) ? '1' : '0';
      }
      EXPECT_EQ(hits, presses) << reads;
      EXPECT_EQ(bToggled, presses % 2 == 1);
      EXPECT_EQ(reads.substr(0, 2 * size_t(presses)), [&] {
        std::string alternating;
        for (int i = 0; i < presses; ++i) alternating += "10";
        return alternating;
      }());
    }
  }
}

// A key tapped and another held in the same gap between two reads: both are read down, and a
// focus loss forgets a tap that was not read yet.
TEST(QovInputTest, TapsAreKeptPerKeyAndForgottenWithTheFocus) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  fixture.key(SDL_SCANCODE_A, true);
  fixture.key(SDL_SCANCODE_A, false);
  fixture.key(SDL_SCANCODE_S, true);
  fixture.frame();
  EXPECT_TRUE(input->isKeyHit(0x1E));
  EXPECT_TRUE(input->isKeyHit(0x1F));
  fixture.frame();
  EXPECT_FALSE(down(*input, 0x1E));
  EXPECT_TRUE(down(*input, 0x1F));

  fixture.key(SDL_SCANCODE_D, true);
  fixture.key(SDL_SCANCODE_D, false);
  simulateFocusChangeForTests(fixture.window, false);
  simulateFocusChangeForTests(fixture.window, true);
  fixture.frame();
  fixture.frame();
  EXPECT_FALSE(down(*input, 0x20)) << "a tap before the focus went away is not read afterwards";
}

TEST(QovInputTest, ExtendedKeysUseTheirKeyboardCodes) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  const std::pair<SDL_Scancode, int> keys[] = {{SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_RCTRL, 157},
                                               {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_KP_ENTER, 0x9C},
                                               {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_GRAVE, 0x29},
                                               {SDL_SCANCODE_F11, 87},     {SDL_SCANCODE_ESCAPE, 1}};
  for (auto [scancode, code] : keys) {
    fixture.key(scancode, true);
    fixture.frame();
    EXPECT_TRUE(input->isKeyHit(code)) << code;
    fixture.key(scancode, false);
    fixture.frame();
    EXPECT_FALSE(down(*input, code)) << code;
  }
}

TEST(QovInputTest, ModifiersFollowShiftCtrlAndAlt) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  struct Case {
    std::vector<SDL_Scancode> held;
    int modifiers;
  };
  const Case cases[] = {
      {{}, 0},
      {{SDL_SCANCODE_LSHIFT}, 1},
      {{SDL_SCANCODE_RSHIFT}, 1},
      {{SDL_SCANCODE_RCTRL}, 2},
      {{SDL_SCANCODE_LALT}, 3},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RALT}, 4},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT}, 4},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT}, 5},
      {{SDL_SCANCODE_RALT, SDL_SCANCODE_LSHIFT}, 6},
  };
  for (const Case& c : cases) {
    for (SDL_Scancode scancode : c.held) fixture.key(scancode, true);
    fixture.frame();
    EXPECT_EQ(input->modifiers, c.modifiers) << c.held.size();
    for (SDL_Scancode scancode : c.held) fixture.key(scancode, false);
    fixture.frame();
  }
}

// The system's own repeats of the held key (every other frame here) change nothing.
TEST(QovInputTest, HeldKeyRepeatsAfterDelayThenAtRate) {
  for (const bool bSystemRepeats : {false, true}) {
    SCOPED_TRACE(bSystemRepeats);
    InputFixture fixture;
    QovInput* input = fixture.start();
    fixture.key(SDL_SCANCODE_A, true);
    std::vector<int> repeatFrames;
    for (int frame = 0; frame < 40; ++frame) {
      if (bSystemRepeats && frame % 2) fixture.key(SDL_SCANCODE_A, true, true);
      fixture.frame();
      int k = input->getKeyHitRepeat();
      EXPECT_EQ(input->getKeyHitRepeat(), k) << "same answer all through a frame";
      if (k) {
        EXPECT_EQ(k, 0x1E);
        repeatFrames.push_back(frame);
      }
    }
    // 60 frames per second: the press, about 0.25 s later, then about every 0.1 s.
    ASSERT_GE(repeatFrames.size(), 4u);
    EXPECT_EQ(repeatFrames[0], 0);
    EXPECT_NEAR(repeatFrames[1], 15, 1);
    EXPECT_NEAR(repeatFrames[2] - repeatFrames[1], 6, 1);
    EXPECT_NEAR(repeatFrames[3] - repeatFrames[2], 6, 1);

    // A second key takes over the repeat; releasing it ends the repeats at once.
    fixture.key(SDL_SCANCODE_B, true);
    fixture.frame();
    EXPECT_EQ(input->getKeyHitRepeat(), 0x30);
    fixture.key(SDL_SCANCODE_B, false);
    for (int frame = 0; frame < 30; ++frame) {
      fixture.frame();
      EXPECT_EQ(input->getKeyHitRepeat(), 0) << frame;
    }
  }
}

TEST(QovInputTest, DebugSpeedKeysScaleTheRepeatTimer) {
  InputFixture fixture;
  fixture.engine.engine->bDebugLocked = false;
  QovInput* input = fixture.start();
  fixture.key(SDL_SCANCODE_F11, true);
  fixture.frame();
  ASSERT_EQ(input->getKeyHitRepeat(), 87);
  int frames = 0;
  do {
    fixture.frame();
    ++frames;
  } while (!input->getKeyHitRepeat() && frames < 60);
  EXPECT_NEAR(frames, 3, 1);  // 0.25 s at five times the frame time
}

// The repeat timer runs first in a frame, so it sees the speed keys as the previous frame left
// them: the frame that releases F11 still counts five times; F10 divides by 10; the debug lock
// turns both off.
TEST(QovInputTest, RepeatTimerRunsBeforeTheKeyboardIsRead) {
  const double dt = InputFixture::kFrame;
  struct Case {
    SDL_Scancode speedKey;
    bool bLocked;
    double factor;
  } cases[] = {{SDL_SCANCODE_F11, false, 5.0}, {SDL_SCANCODE_F10, false, 0.1}, {SDL_SCANCODE_F11, true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    InputFixture fixture;
    fixture.engine.engine->bDebugLocked = c.bLocked;
    QovInput* input = fixture.start();
    fixture.key(c.speedKey, true);
    fixture.frame();
    EXPECT_NEAR(input->repeatTimer, 0.1 - 2 * dt, 1e-9) << "the press frame counts at normal speed";
    ASSERT_NE(input->getKeyHitRepeat(), 0);
    EXPECT_DOUBLE_EQ(input->repeatTimer, 0.25);
    fixture.key(c.speedKey, false);
    fixture.frame();
    EXPECT_NEAR(input->repeatTimer, 0.25 - c.factor * dt, 1e-9) << "the release frame still counts the key";
    fixture.frame();
    EXPECT_NEAR(input->repeatTimer, 0.25 - (c.factor + 1) * dt, 1e-9);
  }
}

TEST(QovInputTest, MouseMovesPointerUpwardWithinTheScreen) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  EXPECT_EQ(input->pointer.x, 400.0f);
  EXPECT_EQ(input->pointer.y, 300.0f);
  fixture.motion(10, 20);
  fixture.motion(5, 0);
  fixture.wheel(1);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 415.0f);
  EXPECT_FLOAT_EQ(input->pointer.y, 280.0f);
  EXPECT_FLOAT_EQ(input->pointer.z, 120.0f);
  EXPECT_FLOAT_EQ(input->pointerDelta.y, -20.0f);

  input->mouseSpeed = 2.0;
  fixture.engine.engine->hardwareMouseScaling = 1.5;
  fixture.motion(-1, 0);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointerDelta.x, -3.0f);

  fixture.motion(5000, 5000);
  fixture.wheel(-3);
  fixture.frame();
  EXPECT_EQ(input->pointer.x, 800.0f);
  EXPECT_EQ(input->pointer.y, 0.0f);
  EXPECT_FLOAT_EQ(input->pointer.z, 120.0f - 3 * 120 * 2.0f * 1.5f);
  EXPECT_TRUE(input->bMouseAcquired) << "no release unless the screen asks for it";
}

// An absolute device (a tablet, a remote desktop's pointer) puts the system pointer anywhere at
// once: the pointer stands at that place of the screen, also when the picture is stretched over
// a larger window (full screen on a larger desktop).
TEST(QovInputTest, AbsolutePlacesPutThePointerWhereTheSystemPointerStands) {
  struct Case {
    int windowWidth, windowHeight, x, y;
    float pointerX, pointerY;
  };
  const Case cases[] = {
      {800, 600, 100, 50, 100.0f, 550.0f},  {800, 600, 799, 599, 799.0f, 1.0f},
      {800, 600, 3, 597, 3.0f, 3.0f},       {1024, 768, 512, 384, 400.0f, 300.0f},
      {1024, 768, 256, 192, 200.0f, 450.0f}, {1024, 768, 1000, 700, 781.25f, 53.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowWidth) + " wide, at " + std::to_string(c.x) + "," + std::to_string(c.y));
    InputFixture fixture;
    SDL_SetWindowSize(sdlWindowOf(fixture.window), c.windowWidth, c.windowHeight);
    QovInput* input = fixture.start();
    fixture.moveTo(c.x, c.y);
    fixture.frame();
    EXPECT_FLOAT_EQ(input->pointer.x, c.pointerX);
    EXPECT_FLOAT_EQ(input->pointer.y, c.pointerY);
    fixture.moveTo(c.windowWidth / 2, c.windowHeight / 2);
    fixture.frame();
    EXPECT_FLOAT_EQ(input->pointer.x, 400.0f);
    EXPECT_FLOAT_EQ(input->pointer.y, 300.0f);
  }
}

// At another mouse speed the pointer moves by the speed, and the system pointer is placed where
// the pointer went, so that both stay together; that placement moves the pointer no further.
TEST(QovInputTest, OtherSpeedsPlaceTheSystemPointerAtThePointer) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  input->mouseSpeed = 1.5;
  fixture.motion(10, -20);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 415.0f);
  EXPECT_FLOAT_EQ(input->pointer.y, 330.0f);
  DIPOINTERSTATE placed{};
  ASSERT_TRUE(SUCCEEDED(input->mouseDevice->GetPointerState(&placed)));
  EXPECT_EQ(placed.x, 415);
  EXPECT_EQ(placed.y, 270);
  for (int i = 0; i < 3; ++i) fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 415.0f);
  EXPECT_FLOAT_EQ(input->pointer.y, 330.0f);
  EXPECT_FLOAT_EQ(input->pointerDelta.x, 0.0f);
}

// A screen that places the pointer itself (the flag screen puts it beside the flags) takes the
// system pointer along, so the next motion starts from the pointer's place.
TEST(QovInputTest, PointerPlacedByTheGameTakesTheSystemPointerAlong) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  input->pointer = Vec3(200.0f, 300.0f, 0.0f);
  fixture.frame();
  DIPOINTERSTATE placed{};
  ASSERT_TRUE(SUCCEEDED(input->mouseDevice->GetPointerState(&placed)));
  EXPECT_EQ(placed.x, 200);
  EXPECT_EQ(placed.y, 300);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 200.0f) << "the placement is no motion of the player's";
  fixture.pointerX = 200;  // where the window system now has it
  fixture.motion(5, 0);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 205.0f);
}

// A window of another aspect than the picture (full screen on a wide desktop) shows the picture
// between black bars: places are read, and the system pointer placed, through the picture's
// rectangle (960 x 720 at 160, 0 in a 1280 x 720 window).
TEST(QovInputTest, LetterboxedPictureMapsThePointerThroughItsRectangle) {
  InputFixture fixture;
  SDL_Window* sdl = sdlWindowOf(fixture.window);
  SDL_SetWindowSize(sdl, 1280, 720);
  D3D8Display::setPictureSize(sdl, 800, 600);
  QovInput* input = fixture.start();
  struct Place {
    int x, y;
    float pointerX, pointerY;
  };
  for (const Place& p : {Place{640, 360, 400.0f, 300.0f}, Place{160, 719, 0.0f, 0.8333f}, Place{1119, 0, 799.1667f, 600.0f},
                         Place{400, 180, 200.0f, 450.0f}, Place{100, 360, 0.0f, 300.0f}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    fixture.moveTo(p.x, p.y);
    fixture.frame();
    EXPECT_NEAR(input->pointer.x, p.pointerX, 0.01f);
    EXPECT_NEAR(input->pointer.y, p.pointerY, 0.01f);
  }
  fixture.moveTo(640, 360);
  fixture.frame();
  input->mouseSpeed = 1.5;
  fixture.motion(12, -24);  // 10, 20 of the picture's pixels
  fixture.frame();
  EXPECT_NEAR(input->pointer.x, 415.0f, 0.01f);
  EXPECT_NEAR(input->pointer.y, 330.0f, 0.01f);
  DIPOINTERSTATE placed{};
  ASSERT_TRUE(SUCCEEDED(input->mouseDevice->GetPointerState(&placed)));
  EXPECT_EQ(placed.x, 658) << "the system pointer under the pointer, in the picture";
  EXPECT_EQ(placed.y, 324);
  D3D8Display::setPictureSize(sdl, 0, 0);
}

// The motion that comes with the pointer entering the window starts from no known place (the
// window system counts it from where it last saw the pointer, or from its corner): it puts the
// pointer there at any speed, and never moves it past the edge, where a menu would let go.
TEST(QovInputTest, EnteringTheWindowPlacesThePointerAtAnySpeed) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  input->mouseSpeed = 1.5;
  input->bReleaseMouseAtEdge = true;
  fixture.windowEvent(SDL_WINDOWEVENT_ENTER);
  fixture.moveTo(700, 100);  // from the centre: a step of 300, 1.5 times past the right edge
  fixture.frame();
  EXPECT_TRUE(input->bMouseAcquired);
  EXPECT_FLOAT_EQ(input->pointer.x, 700.0f);
  EXPECT_FLOAT_EQ(input->pointer.y, 500.0f);
  fixture.motion(10, 0);
  fixture.frame();
  EXPECT_FLOAT_EQ(input->pointer.x, 715.0f) << "the next motion is a step";
}

TEST(QovInputTest, SwappedButtonsReadTheLeftButtonAsButtonOne) {
  for (bool swap : {false, true}) {
    InputFixture fixture;
    qov->config->setBool("QovInput", "bSwapMouseButtons", swap);
    QovInput* input = fixture.start();
    fixture.button(SDL_BUTTON_LEFT, true, 10, 10);
    fixture.frame();
    EXPECT_TRUE(input->isMouseButtonHit());
    EXPECT_EQ(input->mouseState.rgbButtons[swap ? 1 : 0], 0x80) << swap;
    EXPECT_EQ(input->mouseState.rgbButtons[swap ? 0 : 1], 0x00) << swap;
    fixture.frame();
    EXPECT_FALSE(input->isMouseButtonHit());
  }
}

TEST(QovInputTest, MouseIsGivenBackAtTheEdgeAndTakenBackByAClick) {
  InputFixture fixture;
  SDL_SetWindowPosition(sdlWindowOf(fixture.window), 100, 100);
  QovInput* input = fixture.start();
  input->bReleaseMouseAtEdge = true;
  fixture.motion(-350, 0);
  fixture.frame();
  EXPECT_TRUE(input->bMouseAcquired);
  EXPECT_TRUE(input->isPointerHeld());
  fixture.motion(-60, 0);  // out of the window at its left edge
  fixture.frame();
  EXPECT_FALSE(input->bMouseAcquired);
  EXPECT_FALSE(input->isPointerHeld()) << "the game's pointer is not drawn beside the system's";
  EXPECT_EQ(input->pointer.x, 0.0f);
  EXPECT_EQ(input->pointerDelta.x, 0.0f);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(fixture.window, &rect));
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_NEAR(cursor.x, rect.left, 1);  // at the pointer's place
  EXPECT_NEAR(cursor.y, rect.bottom - 300, 1);

  // While given back the pointer stands still and the mouse is not read.
  fixture.motion(100, 100);
  fixture.frame();
  EXPECT_EQ(input->pointer.x, 0.0f);
  EXPECT_EQ(input->pointer.y, 300.0f);

  fixture.button(SDL_BUTTON_LEFT, true, 120, 50);
  fixture.frame();
  EXPECT_TRUE(input->bMouseAcquired);
  EXPECT_TRUE(input->isPointerHeld());
  EXPECT_EQ(input->pointer.x, 120.0f);
  EXPECT_EQ(input->pointer.y, 550.0f);
  EXPECT_EQ(input->pointer.z, 0.0f);
  fixture.motion(3, 0);
  fixture.frame();
  EXPECT_EQ(input->pointer.x, 123.0f);
}

TEST(QovInputTest, FocusLossBehavesLikeFailedReads) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  fixture.key(SDL_SCANCODE_A, true);
  fixture.frame();
  simulateFocusChangeForTests(fixture.window, false);
  fixture.key(SDL_SCANCODE_A, false);  // released elsewhere: not seen
  fixture.motion(30, 0);
  fixture.frame();
  EXPECT_FALSE(input->isPointerHeld()) << "a window in the background holds no pointer";
  EXPECT_TRUE(down(*input, 0x1E)) << "a failed read keeps the last keys";
  EXPECT_EQ(input->pointer.x, 400.0f) << "a failed read moves nothing";
  fixture.frame();
  EXPECT_EQ(input->pointer.x, 400.0f);

  simulateFocusChangeForTests(fixture.window, true);
  fixture.frame();
  fixture.frame();
  EXPECT_FALSE(down(*input, 0x1E));
  fixture.motion(7, 0);
  fixture.frame();
  EXPECT_TRUE(input->isPointerHeld());
  EXPECT_EQ(input->pointer.x, 437.0f) << "where the system pointer went meanwhile";
}

// A menu that gives the mouse back at the edge; the pointer leaves the window and the focus goes
// with it before the game reads the input again (a window manager that gives the focus by the
// pointer's place), and the focus pauses the game: no input is read until it comes back. Then the
// pointer comes in at (x, y), where one click is made, the focus coming back in the order of the
// case. The one press is read with the pointer at the click.
TEST(QovInputTest, FirstClickBackActsWhereItClicksWhateverBroughtTheFocusBack) {
  enum class Focus { BY_THE_POINTER, BY_THE_CLICK, AFTER_THE_CLICK, BEFORE_THE_POINTER_CAME };
  struct Case {
    const char* name;
    Focus focus;
  } const cases[] = {{"focus by the pointer's place, then a click", Focus::BY_THE_POINTER},
                     {"focus given by the click", Focus::BY_THE_CLICK},
                     {"focus given by the click, come after its button was let go", Focus::AFTER_THE_CLICK},
                     {"focus given while the pointer was away", Focus::BEFORE_THE_POINTER_CAME}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFixture fixture;
    QovInput* input = fixture.start();
    ASSERT_NO_FATAL_FAILURE(fixture.letGoAtTheLeftEdgeAndLoseTheFocus());
    if (c.focus == Focus::BEFORE_THE_POINTER_CAME) {
      simulateFocusChangeForTests(fixture.window, true);
      fixture.frame();
    }
    fixture.windowEvent(SDL_WINDOWEVENT_ENTER);
    fixture.moveTo(420, 250);
    if (c.focus == Focus::BY_THE_POINTER) simulateFocusChangeForTests(fixture.window, true);
    const bool bByTheClick = c.focus == Focus::BY_THE_CLICK || c.focus == Focus::AFTER_THE_CLICK;
    if (!bByTheClick) {
      fixture.frame();
      fixture.frame();
    }
    fixture.button(SDL_BUTTON_LEFT, true);
    if (c.focus == Focus::AFTER_THE_CLICK) fixture.button(SDL_BUTTON_LEFT, false);
    if (bByTheClick) simulateFocusChangeForTests(fixture.window, true);
    fixture.expectOneClickReadAt(420.0f, 350.0f, c.focus == Focus::AFTER_THE_CLICK);
    EXPECT_TRUE(input->isPointerHeld());
    EXPECT_FALSE(input->mouseState.rgbButtons[0] & 0x80) << "the button reads held after it was let go";
    fixture.button(SDL_BUTTON_LEFT, true);
    fixture.expectOneClickReadAt(420.0f, 350.0f);
  }
}

TEST(QovInputTest, Key2AsciiGivesTheUsLayoutCharacter) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  struct Case {
    int key;
    char plain, shifted;
  };
  const Case cases[] = {{30, 'a', 'A'},   {2, '1', '!'},   {28, 13, 13},  {14, 8, 8},   {57, ' ', ' '},
                        {0x0C, '-', '_'}, {0x35, '/', '?'}, {0x3B, 0, 0},  {200, 0, 0}, {0x9C, 0, 0},
                        {0x47, 0, 0},     {0, 0, 0},       {256, 0, 0},   {311, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(input->key2ascii(c.key), c.plain) << c.key;
  fixture.key(SDL_SCANCODE_RSHIFT, true);
  fixture.frame();
  for (const Case& c : cases) EXPECT_EQ(input->key2ascii(c.key), c.shifted) << c.key;
}

TEST(QovInputTest, KeyNamesFollowTheCurrentLanguage) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  EXPECT_EQ(input->keyNames[1], "");
  Language language;
  language.setCurrentLanguage(0);
  std::string expected[QovInput::KEY_COUNT];
  language.fillKeyNames(0, expected);
  for (int k = 0; k < QovInput::KEY_COUNT; ++k) EXPECT_EQ(input->keyNames[k], expected[k]) << k;
  EXPECT_EQ(input->keyNames[0], "");
  EXPECT_EQ(input->keyNames[260], "UNKNOWN-260");
  EXPECT_NE(input->keyNames[1], "UNKNOWN-1");
}

// Random bursts of events, odd scan codes and buttons, extreme motion and focus changes: nothing
// breaks the invariants of the key table and the pointer.
TEST(QovInputTest, RandomEventBurstsKeepTheInvariants) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  std::mt19937 random(20240607);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int extremes[] = {INT_MIN, -70000, -1, 0, 1, 70000, INT_MAX};
  bool bFocused = true;
  for (int frame = 0; frame < 400; ++frame) {
    input->bReleaseMouseAtEdge = pick(0, 3) == 0;
    for (int n = pick(0, 8); n > 0; --n) {
      switch (pick(0, 5)) {
        case 0: fixture.key(SDL_Scancode(pick(-3, SDL_NUM_SCANCODES + 3)), pick(0, 1) == 1); break;
        case 1: fixture.button(Uint8(pick(0, 255)), pick(0, 1) == 1, pick(0, 799), pick(0, 599)); break;
        case 2: fixture.motion(pick(-500, 500), pick(-500, 500)); break;
        case 3: fixture.motion(extremes[pick(0, 6)], extremes[pick(0, 6)]); break;
        case 4: fixture.wheel(extremes[pick(0, 6)]); break;
        default:
          bFocused = !bFocused;
          simulateFocusChangeForTests(fixture.window, bFocused);
          break;
      }
    }
    fixture.frame(pick(0, 100) / 1000.0);
    for (int k : {0, 260, 271, 304, 311}) ASSERT_FALSE(down(*input, k)) << "frame " << frame << " key " << k;
    ASSERT_GE(input->pointer.x, 0.0f) << frame;
    ASSERT_LE(input->pointer.x, 800.0f) << frame;
    ASSERT_GE(input->pointer.y, 0.0f) << frame;
    ASSERT_LE(input->pointer.y, 600.0f) << frame;
    ASSERT_GE(input->modifiers, 0);
    ASSERT_LE(input->modifiers, 6);
    int hit = input->getKeyHitRepeat();
    ASSERT_TRUE(hit >= 0 && hit < QovInput::KEY_COUNT) << hit;
    if (hit) {
      ASSERT_TRUE(down(*input, hit));
    }
    int k = pick(-2, 400);
    char typed = input->key2ascii(k);
    if (k <= 0 || k >= 256) {
      ASSERT_EQ(typed, 0) << k;
    }
  }
}
