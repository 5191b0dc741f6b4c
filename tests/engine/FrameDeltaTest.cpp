// The engine's frame step and its debug speed keys, with keys pressed through the real input.
#include <gtest/gtest.h>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "support/InputFixture.h"

namespace {

TEST(FrameDeltaTest, SpeedKeysScaleTheStepUnlessTheDebugLockIsOn) {
  struct Case {
    const char* name;
    bool f10, f11, bDebugLocked;
    double factor;
  } cases[] = {
      {"no key", false, false, false, 1.0},    {"F11 five times faster", false, true, false, 5.0},
      {"F10 ten times slower", true, false, false, 0.1}, {"F11 wins over F10", true, true, false, 5.0},
      {"locked, F11", false, true, true, 1.0}, {"locked, F10", true, false, true, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFixture fixture;
    Qov* engine = fixture.engine.engine;
    engine->maxFrameDuration = 1.0;
    fixture.start();
    engine->bDebugLocked = c.bDebugLocked;
    if (c.f10) fixture.key(SDL_SCANCODE_F10, true);
    if (c.f11) fixture.key(SDL_SCANCODE_F11, true);
    fixture.frame(0.02);
    EXPECT_NEAR(0.02 * c.factor, engine->getFrameDelta(), 1e-12);

    // A screen's clock takes the same step.
    Context context;
    delete context.camera;
    context.camera = nullptr;
    context.tick(0, 0);
    EXPECT_NEAR(0.02 * c.factor, context.dt, 1e-12);

    // Released, the step is the clock's own again.
    if (c.f10) fixture.key(SDL_SCANCODE_F10, false);
    if (c.f11) fixture.key(SDL_SCANCODE_F11, false);
    fixture.frame(0.03);
    EXPECT_NEAR(0.03, engine->getFrameDelta(), 1e-12);
  }
}

}  // namespace
