#pragma once
// The front end's application object on a bare engine with a real input object, the file
// manager (for the settings record and the profile list) and the text table in English. Key and
// mouse-button edges are set by hand between the input's update and the root's tick.
#include <memory>

#include "engine/FileManager.h"
#include "engine/TimeKeeper.h"
#include "frontend/GameApplication.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "support/InputFixture.h"

class StartupFixture {
public:
  StartupFixture() {
    engine().fileManager = &files;
    engine().maxFrameDuration = 0.5;
    timeKeeper = std::make_unique<TimeKeeper>();
    engine().timeKeeper = timeKeeper.get();
    language = std::make_unique<Language>();
    language->setCurrentLanguage(Language::ENGLISH);
    engine().language = language.get();
    input.start();
    app = std::make_unique<GameApplication>();
  }
  ~StartupFixture() {
    app.reset();
    engine().language = nullptr;
    engine().fileManager = nullptr;
    engine().timeKeeper = nullptr;
    timeKeeper.reset();
  }

  Qov& engine() { return *input.engine.engine; }
  QovInput* keys() { return input.input; }

  // A new input frame of dt seconds with every key and button up.
  void frame(double dt = InputFixture::kFrame) { input.frame(dt); }
  // The key goes down in this frame (or, held, was down before too).
  void press(int key, bool bHeld = false) {
    keys()->keys[key] = 0x80;
    keys()->prevKeys[key] = bHeld ? 0x80 : 0;
  }
  void pressMouseButton(int button) {
    keys()->mouseState.rgbButtons[button] = 0x80;
    keys()->prevMouseState.rgbButtons[button] = 0;
  }

  InputFixture input;
  FileManager files;
  std::unique_ptr<TimeKeeper> timeKeeper;
  std::unique_ptr<Language> language;
  std::unique_ptr<GameApplication> app;
};
