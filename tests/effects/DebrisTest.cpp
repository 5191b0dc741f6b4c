/*
 * Runs loose effect objects (feathers, a thrown garment, the egg splat's pitch, a particle spray)
 * through hand-picked time steps and checks where they are, how big they are and when they die.
 * Each test builds its object on the stack, may overwrite its random fields, then calls tick
 * itself, so no scene drives it. Textures, the seeded generator and the High detail pin come from
 * EffectsFixture. Expected numbers follow from the summed tick lengths, so changing a step means
 * recomputing every later check in that test.
 */
#include "effects/Feather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/ClothesPiece.h"
#include "effects/EffectsFixture.h"
#include "effects/EggSplat.h"
#include "engine/Context.h"
#include "effects/ParticleSpray.h"
#include "effects/ParticleSprite.h"
#include "engine/BasicLinkIterator.h"
#include "graphics/Texture.h"

namespace {

class DebrisTest : public EffectsFixture {};

TEST_F(DebrisTest, FeatherBurstsInOneSecondAndShrinksAtTheEndOfItsLife) {
  Feather feather(0, 0, 0, 0.0f, 40.0f);
  feather.life = 1.5;
  feather.swayPhase = 3.14159265 / 2;  // cos(...) = 0 at t = 0: sway starts at 0 anyway
  // baseScale is drawn at random, so only its range can be checked; the later scale checks are
  // relative to it.
  EXPECT_GE(feather.baseScale, 1.0f);
  EXPECT_LT(feather.baseScale, 1.4f);
  feather.tick(0, 1.0);
  Vec3 burst = feather.position;
  EXPECT_NEAR(-64.0f, burst.y, 1e-3) << "sinks 64 units a second";
  feather.tick(0, 0.25);  // t = 1.25: the burst is over and the feather has not shrunk yet
  EXPECT_FLOAT_EQ(feather.baseScale, feather.scale.x);
  EXPECT_NEAR(-80.0f, feather.position.y, 1e-3);
  feather.tick(0, 0.1375);  // t = 1.3875: half way through the shrink
  // Half size with 0.1125 s left fits a linear shrink over the last 0.225 s, which is 15% of the
  // 1.5 s life.
  EXPECT_NEAR(feather.baseScale * 0.5f, feather.scale.x, 1e-3);
  feather.tick(0, 0.1125);  // t = 1.5
  // Reaching the life exactly does not kill the feather; it takes a tick that goes past it.
  EXPECT_FALSE(feather.bDead);
  feather.tick(0, 0.01);
  EXPECT_TRUE(feather.bDead);
}

TEST_F(DebrisTest, FeatherLifeAndFlapStayInTheirRanges) {
  for (int i = 0; i < 20; i++) {
    Feather feather(0, 0, 0, 1.0f, 30.0f);
    EXPECT_GE(feather.life, 1.5);
    EXPECT_LT(feather.life, 3.0);
    // The speed can have either sign, so its range is checked on the absolute value.
    EXPECT_GE(std::fabs(feather.animationSpeed), 0.5f);
    EXPECT_LT(std::fabs(feather.animationSpeed), 3.0f);
    // 50 ticks of 0.02 s make 1 s, less than the shortest life of 1.5 s, so the phase is read on a
    // living feather.
    for (int k = 0; k < 50; k++) {
      feather.tick(0, 0.02);
      EXPECT_GE(feather.animationPhase, 0.0f);
      EXPECT_LT(feather.animationPhase, 1.0f);
    }
  }
}

TEST_F(DebrisTest, GarmentLeavesOnlyBelowTheViewAndOutOfSight) {
  Context context;
  t.engine->currentContext = &context;
  context.tick(0, 0);
  ClothesPiece piece(skin("splatZidi:0"), 0, 250, 0);
  float top = piece.position.y;
  bool rose = false;
  int ticks = 0;
  // The cap of 2000 ticks, 20 s of flight, ends the loop if the piece does not die.
  while (!piece.bDead && ticks < 2000) {
    piece.tick(0, 0.01);
    ticks++;
    top = std::max(top, piece.position.y);
    rose = rose || piece.position.y > 250.0f;
    if (piece.bDead) {
      EXPECT_LT(piece.position.y, -300.0f);
    } else if (piece.position.y < -300.0f) {
      EXPECT_TRUE(piece.bVisible) << "still touching the view at " << piece.position.y;
    }
  }
  EXPECT_TRUE(piece.bDead);
  EXPECT_TRUE(rose) << "thrown upwards first";
  EXPECT_NE(0.0f, piece.spinAngle);
  // The context is a local of this test, so the engine must let go of it before it goes out of
  // scope.
  t.engine->currentContext = nullptr;
}

TEST_F(DebrisTest, SplatPitchFallsWithItsSize) {
  struct Case { float scale, offset; };
  // The cases fit (0.5 - scale) / 2 held between -0.5 and 0: scale 1.0 gives -0.25, while 3.0
  // would give -1.25 and stops at -0.5.
  for (Case c : {Case{0.2f, 0.0f}, Case{0.5f, 0.0f}, Case{1.0f, -0.25f}, Case{1.5f, -0.5f}, Case{3.0f, -0.5f}})
    EXPECT_FLOAT_EQ(c.offset, EggSplat::pitchForScale(c.scale)) << c.scale;
}

TEST_F(DebrisTest, FeatherFlapsThroughAllButTheLastFrameByItsPhase) {
  Texture* frames = texture("feather");
  const size_t n = frames->frames.size();
  std::vector<bool> seen(n, false);
  for (float speed : {3.0f, -3.0f}) {
    Feather feather(0, 0, 0, 0.0f, 10.0f);
    // 120 ticks of 0.02 s last 2.4 s, so a life of 3 s keeps the feather flapping for the whole
    // loop.
    feather.life = 3.0;
    feather.animationSpeed = speed;
    for (int i = 0; i < 120 && !feather.bDead; i++) {
      feather.tick(0, 0.02);
      // With four frames, phase 0.9 gives 3 * 0.9 = 2.7, cut to frame 2; a phase below 1 cannot
      // reach frame 3.
      const auto index = static_cast<size_t>(static_cast<float>(n - 1) * feather.animationPhase);
      ASSERT_EQ(feather.pSkin, frames->frames[index]) << feather.animationPhase;
      seen[index] = true;
    }
  }
  for (size_t i = 0; i + 1 < n; i++) EXPECT_TRUE(seen[i]) << "frame " << i;
  EXPECT_FALSE(seen[n - 1]) << "the last frame is never picked";
}

TEST_F(DebrisTest, SprayDotsSwirlOutAlongTheirFanAndSettleAtTheirEnd) {
  const float pi = 3.14159265f;
  struct Case {
    float angle, spread;
  };
  for (const Case& c : {Case{0.0f, pi}, Case{pi / 2, 2 * pi}}) {
    ParticleSpray spray(10, 5.0f, -5.0f, 0.0f, 50.0f, 100.0f, c.angle, c.spread, 2.0, 0xFF40FF00);
    ASSERT_EQ(spray.countChildren(), 10u);
    for (BasicLinkIterator it(&spray); !it.bEnd; it.next()) {
      auto* dot = static_cast<ParticleSprite*>(QovBase::fromLink(it.current));
      const Vec3 path = dot->end - dot->start;
      const float distance = std::hypot(path.x, path.y);
      EXPECT_LE(distance, 100.0f + 1e-3f);
      if (c.spread >= 2 * pi) {
        EXPECT_GE(distance, 50.0f - 1e-3f) << "a full circle keeps the distance";
      }
      // A dot that hardly moves has no meaningful direction, so its angle is not checked.
      if (distance > 1e-3f) {
        // remainder brings the difference into -pi..pi: a direction of -3 against pi/2 differs by
        // -4.57, which becomes 1.71.
        const float off = std::remainder(std::atan2(path.y, path.x) - c.angle, 2 * pi);
        EXPECT_LE(std::fabs(off), c.spread / 2 + 1e-3f);
      }
      EXPECT_EQ(dot->color.argb, 0xFF40FF00u);
    }
    // Rate 2: half a second. Just before the end every dot sits on its small swirl round its end.
    for (int i = 0; i < 49; i++) spray.tick(0, 0.01);
    for (BasicLinkIterator it(&spray); !it.bEnd; it.next()) {
      auto* dot = static_cast<ParticleSprite*>(QovBase::fromLink(it.current));
      // 49 ticks of 0.01 s at rate 2 give p = 0.98, so size is about 0.1505 and the swirl radius
      // 20 * size about 3 units.
      const float p = 0.98f, size = 1.25f * (1 - p) * (1 - p) + 0.15f;
      const Vec3 eased = dot->start + (dot->end - dot->start) * (1.0f - (1 - p) * (1 - p));
      EXPECT_NEAR(std::hypot(dot->position.x - eased.x, dot->position.y - eased.y), 20.0f * size, 0.05f);
      EXPECT_NEAR(dot->scale.x, size, 1e-3f);
    }
    const int more = ticksUntilDead(spray, 0.01);
    EXPECT_GE(more, 1);
    EXPECT_LE(more, 3) << "the spray goes with its last dot";
  }
  ParticleSpray empty(0, 0, 0, 0, 50, 100, 0, pi, 1.0, 0xFFFFFFFF);
  EXPECT_EQ(ticksUntilDead(empty, 0.01), 1);
}

}  // namespace
