/*
 * Checks the ship's flame and its fixed pool of exhaust particles: colour frame, thrust scaling,
 * flicker, and how particles die and are reborn. The particles live in an array inside the effect,
 * not as children, so the tests read and set their ages directly. setThrust fixes the sizes that
 * tick then flickers around, and the Detail setting decides whether tick brings particles to life.
 */
#include "effects/ExhaustSpaceship.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectsFixture.h"

namespace {

class ExhaustSpaceshipTest : public EffectsFixture {
protected:
  static int aliveCount(const ExhaustSpaceship& e) {
    int n = 0;
    for (int i = 0; i < e.particleCount; i++) n += e.particles[i].bAlive ? 1 : 0;
    return n;
  }
};

TEST_F(ExhaustSpaceshipTest, ConstructionStaggersADeadPool) {
  ExhaustSpaceship exhaust;
  ASSERT_EQ(10, exhaust.particleCount);
  EXPECT_EQ(0, aliveCount(exhaust));
  EXPECT_EQ(skin("exhaustSpaceship:0"), exhaust.pSkin);
  // The stretch is the thrust power over the flame frame's height, here 16 over the sheet's 32.
  EXPECT_FLOAT_EQ(16.0f / 32.0f, exhaust.flameStretch);
  float lowest = 1.0f, highest = 0.0f;
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(skin("circleBlur:4"), exhaust.particles[i].pSkin);
    lowest = std::min(lowest, exhaust.particles[i].age);
    highest = std::max(highest, exhaust.particles[i].age);
  }
  EXPECT_LT(lowest, highest) << "ages spread out of phase";
}

TEST_F(ExhaustSpaceshipTest, ColourFollowsThePlayerAndFifthColourIsFatal) {
  ExhaustSpaceship exhaust;
  for (int id = 0; id < 4; id++) {
    exhaust.colorizeExhaust(id);
    EXPECT_EQ(skin("exhaustSpaceship:" + std::to_string(id)), exhaust.pSkin) << id;
  }
  // The sheet has four frames, 0 to 3, so index 4 must raise the fatal error instead of looking up
  // a frame.
  std::string text = fatalText([&] { exhaust.colorizeExhaust(4); });
  EXPECT_NE(std::string::npos, text.find("Statement: colorIndex<4")) << text;
  EXPECT_NE(std::string::npos, text.find("ExhaustSpaceship::colorizeExhaust")) << text;
}

TEST_F(ExhaustSpaceshipTest, ThrustScalesLengthWidthAndTravel) {
  struct Case { float scale, power, stretch, travel; };
  // Scale 0.5 leaves the power at 16 while the travel still halves from 60 to 30; scale 2 doubles
  // both, and 32 / 32 gives stretch 1.
  for (Case c : {Case{0.5f, 16, 0.5f, 30}, Case{1.0f, 16, 0.5f, 60}, Case{2.0f, 32, 1.0f, 120}}) {
    ExhaustSpaceship exhaust;
    exhaust.setThrust(16, c.scale);
    EXPECT_FLOAT_EQ(c.power, exhaust.thrustPower) << c.scale;
    EXPECT_FLOAT_EQ(c.stretch, exhaust.flameStretch) << c.scale;
    EXPECT_FLOAT_EQ(c.travel, exhaust.travelDistance) << c.scale;
    EXPECT_FLOAT_EQ(c.scale, exhaust.flameScale) << c.scale;
  }
}

TEST_F(ExhaustSpaceshipTest, FlickerWidensWhileItShortensWithinItsBounds) {
  ExhaustSpaceship exhaust;
  for (float thrust : {1.0f, 4.0f}) {
    exhaust.setThrust(16, thrust);
    // The widening limit grows with thrust up to a cap: 0.125 for thrust 1, and 0.25 rather than
    // 0.5 for thrust 4.
    float m = std::min(0.125f * thrust, 0.25f);
    for (double t = 0; t < 0.2; t += 0.003) {
      exhaust.tick(t, 0.003);
      float w = exhaust.scale.x / exhaust.flameScale - 1.0f;
      EXPECT_LE(std::fabs(w), m + 1e-5f) << t;
      // Length gives back a quarter of the widening: at w = 0.1 the flame's length is divided by
      // 1.025.
      EXPECT_NEAR(exhaust.flameStretch / (1 + 0.25f * w), exhaust.scale.y, 1e-4) << t;
    }
  }
}

TEST_F(ExhaustSpaceshipTest, ParticlesLiveOnlyAtHighDetail) {
  ExhaustSpaceship exhaust;
  // Replaces the High pin set by the fixture, whose destructor lifts the pin again.
  EffectDetail::pinForTests(EffectDetail::LOW);
  for (int i = 0; i < 100; i++) exhaust.tick(i * 0.02, 0.02);
  EXPECT_EQ(0, aliveCount(exhaust));
  EffectDetail::pinForTests(EffectDetail::HIGH);
  // These 2 s are well beyond the 0.77 s an age needs to run from 0 to 1 at 1.3 per second.
  for (int i = 0; i < 100; i++) exhaust.tick(i * 0.02, 0.02);
  EXPECT_EQ(10, aliveCount(exhaust)) << "every particle is reborn within 1/1.3 s";
  exhaust.clearParticles();
  EXPECT_EQ(0, aliveCount(exhaust));
}

TEST_F(ExhaustSpaceshipTest, LateRebirthCarriesTheOvershootAndStreamsBackwards) {
  ExhaustSpaceship exhaust;
  exhaust.setPosition(100, 50, 0);
  // Equal ages make all ten particles cross 1 on the same tick, so one check fits them all.
  for (int i = 0; i < 10; i++) exhaust.particles[i].age = 0.9f;
  exhaust.tick(0, 0.35 / 1.3);  // age 0.9 + 0.35 = 1.25
  for (int i = 0; i < 10; i++) {
    const ShipExhaustParticle& p = exhaust.particles[i];
    EXPECT_NEAR(0.25f, p.age, 1e-4) << i;
    EXPECT_TRUE(p.bAlive);
    // Rotation 0: particles fly along -x from a band across the nozzle 16 units wide.
    EXPECT_NEAR(100.0f, p.start.x, 1e-3);
    EXPECT_LE(std::fabs(p.start.y - 50.0f), 8.0f);
    // 60 is the travel distance at the default thrust.
    EXPECT_NEAR(p.start.x - 60.0f, p.end.x, 1e-3);
    EXPECT_LE(p.color.getA(), 160);
    EXPECT_GE(p.scale.x, 0.5f);
  }
}

}  // namespace
