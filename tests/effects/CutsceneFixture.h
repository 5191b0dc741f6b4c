#pragma once
// The widget fixture's full headless engine plus the sprites, sounds and frame helpers the
// cut-scene base, its props and the overlays look up. Scenes and overlays are driven by hand:
// `step(scene, dt)` advances the engine clock by dt and ticks the context once.
#include <gtest/gtest.h>

#include <string>

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "platform/win32/CRandom.h"
#include "support/WidgetFixture.h"

class CutsceneFixture : public WidgetFixture {
protected:
  struct Sheet {
    const char* name;
    int frames, width, height;
  };

  CutsceneFixture() {
    crtSrand(777);
    qov->maxFrameDuration = 10.0;
    static const Sheet sheets[] = {
        {"gui-game-speechBubble", 2, 64, 64}, {"galaxy", 1, 64, 64},        {"glint", 1, 8, 8},
        {"ladder", 1, 64, 16},                {"spaceship360", 36, 8, 8},   {"didozidWings", 5, 8, 8},
        {"flyingSaucer", 4, 8, 8},            {"fryingPan", 5, 8, 8},       {"asteroidLava", 4, 8, 8},
        {"comet", 1, 16, 16},                 {"cometTail", 1, 16, 4},      {"introBoss", 1, 32, 32},
        {"spaceBurger", 2, 16, 16},           {"zidiWhite", 1, 16, 16},     {"zidiZidi", 1, 16, 16},
        {"taperBeamZidi", 1, 64, 16},         {"flareSmall", 4, 8, 8},      {"introZidiStar", 6, 8, 8},
        {"exhaustSpaceship", 4, 16, 32},      {"circleBlur", 5, 16, 16},    {"exhaust", 1, 8, 8},
        {"mousePointer", 2, 8, 8},            {"scooter", 8, 8, 8},
    };
    for (const Sheet& s : sheets) addTexture(s.name, makeGlyphTexture(s.frames, s.width, s.height));
    beep = addSound("speechBeep");
    beep->lastPlayTime = kNotPlayed;
    ErrorManager::setThrowForTests(true);
  }
  ~CutsceneFixture() override { ErrorManager::setThrowForTests(false); }

  // Advances the engine clock by dt and ticks the context once (its clock takes the step).
  void step(Context& context, double dt) {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    context.frameTick(0.0, 0.0);
  }

  template <class F>
  static std::string fatalText(F f) {
    try {
      f();
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }

  Sound* beep = nullptr;
};
