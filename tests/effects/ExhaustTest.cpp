/*
 * Covers a trail of COUNT particles that age, fade and start again at the origin. Callers set
 * origin, heading and speed first and then call restart, which places the particles from those
 * values; tick moves, fades and ages them. Within a tick the alpha is worked out before the age
 * advances, so it lags the age by one tick.
 */
#include "effects/Exhaust.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectsFixture.h"

namespace {

class ExhaustTest : public EffectsFixture {};

TEST_F(ExhaustTest, RestartFillsTheTrailAtTheTail) {
  Exhaust exhaust;
  exhaust.origin = Vec3(30, -40, 5);
  exhaust.heading = 0.0f;
  exhaust.restart();
  float lowest = 1, highest = 0;
  for (int i = 0; i < Exhaust::COUNT; i++) {
    const ExhaustParticle& p = exhaust.particles[i];
    EXPECT_EQ(skin("exhaust:0"), p.pSkin);
    EXPECT_FLOAT_EQ(30.0f, p.position.x);
    EXPECT_LE(std::fabs(p.position.y + 40.0f), 4.0f) << "band 8 units wide";
    // The origin's z of 5 is dropped: particles are placed at depth 0.
    EXPECT_EQ(0.0f, p.position.z);
    EXPECT_GE(p.ageRate, 4.0f);
    EXPECT_LE(p.ageRate, 8.0f);
    lowest = std::min(lowest, p.age);
    highest = std::max(highest, p.age);
  }
  EXPECT_LT(lowest, 0.3f);
  EXPECT_GT(highest, 0.7f);
}

TEST_F(ExhaustTest, ParticlesFlyAlongTheHeadingAndFade) {
  for (float speed : {0.0f, 100.0f}) {
    Exhaust exhaust;
    exhaust.speed = speed;
    exhaust.heading = 3.14159265f / 2;
    exhaust.restart();
    // Age 0 rules out a rebirth during the test: at the fastest rate of 8, two ticks of 0.05 s
    // reach only 0.8.
    for (int i = 0; i < Exhaust::COUNT; i++) exhaust.particles[i].age = 0.0f;
    Vec3 before = exhaust.particles[0].position;
    exhaust.tick(0, 0.05);
    EXPECT_NEAR(before.y + speed * 0.05f, exhaust.particles[0].position.y, 1e-3) << speed;
    EXPECT_NEAR(before.x, exhaust.particles[0].position.x, 1e-3) << speed;
    EXPECT_EQ(255, exhaust.particles[0].color.getA()) << "alpha from the age before the advance";
    exhaust.tick(0, 0.05);
    EXPECT_LT(exhaust.particles[0].color.getA(), 255);
  }
}

TEST_F(ExhaustTest, RebornParticleKeepsItsOldAlphaForOneTick) {
  Exhaust exhaust;
  exhaust.origin = Vec3(0, 0, 0);
  exhaust.particles[0].age = 0.95f;
  exhaust.particles[0].ageRate = 4.0f;
  exhaust.tick(0, 0.02);  // alpha from 0.95, then age 1.03: reborn
  // 255 * 0.05 is 12.75, cut to 12 by the conversion.
  EXPECT_EQ(uint8_t(255.0f * 0.05f), exhaust.particles[0].color.getA());
  EXPECT_EQ(0.0f, exhaust.particles[0].age);
  // A tick of zero length refreshes the alpha from the new age without ageing the particle.
  exhaust.tick(0, 0.0);
  EXPECT_EQ(255, exhaust.particles[0].color.getA());
}

}  // namespace
