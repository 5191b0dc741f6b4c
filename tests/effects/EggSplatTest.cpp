// The egg splat's sounds: the splat once on creation and the squeak exactly once, on the tick
// that crosses half a second, whatever the frame length.
#include "effects/EggSplat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/CutsceneFixture.h"

namespace {

class EggSplatTest : public CutsceneFixture {
protected:
  EggSplatTest() {
    addTexture("splatWhite", makeGlyphTexture(1, 64, 64));
    addTexture("splatZidi", makeGlyphTexture(1, 32, 32));
    splat = addSound("eggSplat");
    squeak = addSound("glassSqueak");
    qov->currentContext = screen;  // the view the splat is drawn in
  }
  ~EggSplatTest() override { qov->currentContext = nullptr; }

  Sound* splat = nullptr;
  Sound* squeak = nullptr;
};

TEST_F(EggSplatTest, SplatSoundsOnceAndSqueaksOnceOnTheTickCrossingHalfASecond) {
  struct Case {
    double dt;
    int squeakTick;  // the tick on which t first reaches 0.5 (1-based)
  };
  for (const Case& c : {Case{0.015625, 32}, Case{0.125, 4}, Case{0.3, 2}, Case{0.7, 1}, Case{0.2, 3}}) {
    splat->lastPlayTime = squeak->lastPlayTime = kNotPlayed;
    EggSplat egg(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NE(splat->lastPlayTime, kNotPlayed) << "the splat sounds when it is made";
    int squeaks = 0, at = 0;
    for (int tick = 1; tick <= static_cast<int>(1.5 / c.dt) && !egg.bDead; tick++) {
      egg.tick(0, c.dt);
      if (squeak->lastPlayTime != kNotPlayed) {
        squeaks++;
        at = tick;
      }
      squeak->lastPlayTime = kNotPlayed;
    }
    EXPECT_EQ(squeaks, 1) << c.dt;
    EXPECT_EQ(at, c.squeakTick) << c.dt;
    EXPECT_FALSE(egg.bDead) << "still in view after 1.5 s";
  }
}

TEST_F(EggSplatTest, LayersPopAndWobbleThenSlideDownAndTheSplatGoesOutOfView) {
  EggSplat egg(0.0f, 100.0f, 0.0f, 1.0f);
  egg.tick(0, 0.125);  // half way through the impact
  EXPECT_NEAR(egg.whiteLayer.scale.x, 0.5f + 0.7072135785f * std::sin(3.14159265f * 3 / 8), 1e-4f);
  EXPECT_NEAR(egg.zidiLayer.scale.x * egg.zidiLayer.scale.y, 1.0f, 1e-5f) << "the wobble keeps the area";
  egg.tick(0, 0.125);  // t = 0.25: the slide starts
  const float top = egg.position.y;
  int ticks = 0;
  while (!egg.bDead && ticks < 5000) {
    egg.tick(0, 0.05);
    ticks++;
    EXPECT_LE(egg.position.y, top);
  }
  EXPECT_TRUE(egg.bDead);
  EXPECT_LT(egg.position.y, 100.0f - 300.0f) << "removed only once it has slid out of the view";
}

}  // namespace
