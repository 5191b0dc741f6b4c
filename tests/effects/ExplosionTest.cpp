/*
 * Checks the one-shot bursts, Explosion, Smoke and ParticleSpray, which create their particles as
 * children in the constructor. From then on a burst only ticks and flags itself dead once no child
 * is left. The tests walk the child list to read each particle's frames, colour and path, and use
 * the fixture's helpers to count ticks or catch a fatal error.
 */
#include "effects/Explosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "effects/ParticleSpray.h"
#include "effects/Smoke.h"
#include "graphics/Particle.h"
#include "effects/EffectsFixture.h"
#include "support/Pi.h"

namespace {

class ExplosionTest : public EffectsFixture {};

TEST_F(ExplosionTest, EachBurstAnimatesItsOwnResource) {
  Explosion explosion(3, 0, 0, 0, 10, 20, 0, 2 * PI, 1, 2, 1, 2, 0xFFFFFFFF);
  Smoke smoke(2, 0, 0, 0, 10, 20, 0, 2 * PI, 1, 2, 1, 2, 0xFF808080);
  struct Case { QovBase* burst; size_t count; const char* resource; uint32_t colour; };
  for (Case c : {Case{&explosion, 3, "explosion", 0xFFFFFFFF}, Case{&smoke, 2, "smoke", 0xFF808080}}) {
    ASSERT_EQ(c.count, c.burst->countChildren()) << c.resource;
    for (BasicLink* node = c.burst->firstChild; node; node = node->next) {
      auto* p = static_cast<Particle*>(node);
      EXPECT_EQ(texture(c.resource), p->frames) << c.resource;
      EXPECT_EQ(c.colour, uint32_t(p->color)) << c.resource;
    }
  }
}

TEST_F(ExplosionTest, EmptyBurstsRemoveThemselvesOnTheirFirstTick) {
  // A count of zero and a negative one must both give a burst without children.
  std::vector<std::function<QovBase*()>> makers = {
      [] { return new Explosion(0, 0, 0, 0, 10, 20, 0, 2 * PI, 1, 2, 1, 2, 0xFFFFFFFF); },
      [] { return new Smoke(-3, 0, 0, 0, 10, 20, 0, 2 * PI, 1, 2, 1, 2, 0xFFFFFFFF); },
      [] { return new ParticleSpray(0, 0, 0, 0, 50, 100, 0, 2 * PI, 1, 0xFF80FF00); },
  };
  for (size_t i = 0; i < makers.size(); i++) {
    std::unique_ptr<QovBase> burst(makers[i]());
    EXPECT_EQ(nullptr, burst->firstChild) << i;
    // tick only sets bDead; the unique_ptr still owns the burst and frees it.
    burst->tick(0, 0.01);
    EXPECT_TRUE(burst->bDead) << i;
  }
}

TEST_F(ExplosionTest, FanShapeDecidesHowFarParticlesTravel) {
  // A full circle keeps every distance.
  Smoke full(50, 0, 0, 0, 40, 40, 0, 2 * PI, 2, 2, 1, 1, 0xFFFFFFFF);
  // Lower and upper distance are both 40, so any shortening seen here would come from the fan and
  // not from the random draw.
  for (BasicLink* node = full.firstChild; node; node = node->next) {
    auto* p = static_cast<Particle*>(node);
    EXPECT_NEAR(40.0f, (p->end - p->start).length(), 1e-3);
  }
  // The narrow exhaust-puff fan sends every particle straight back; inside any fan the
  // distance shrinks towards the fan's edges by cos((2 r1 - 1) pi / 2), so it never exceeds
  // the drawn distance and some particles fall well short of it.
  Explosion puff(50, 0, 0, 0, 40, 40, PI, 2 * PI / 512, 2, 2, 1, 1, 0xFFFF8080);
  float shortest = 40.0f;
  for (BasicLink* node = puff.firstChild; node; node = node->next) {
    auto* p = static_cast<Particle*>(node);
    Vec3 d = p->end - p->start;
    EXPECT_LE(d.length(), 40.0f + 1e-3f);
    EXPECT_LE(d.x, 0.0f);
    // The fan reaches pi / 512, about 0.006 radians, to either side, so the sideways part stays
    // under 1% of the distance.
    EXPECT_NEAR(0.0f, d.y, 0.01f * d.length() + 1e-4f) << "straight back";
    shortest = std::min(shortest, d.length());
  }
  // The cosine falls below one half for about a third of the draws, so 50 particles practically
  // always include a short one.
  EXPECT_LT(shortest, 20.0f);
}

TEST_F(ExplosionTest, BurstLivesAsLongAsItsSlowestParticle) {
  // rates 2..4: every particle is gone after 0.5 s, the emitter on the tick after.
  Explosion explosion(10, 0, 0, 0, 10, 20, 0, 2 * PI, 2, 4, 1, 2, 0xFFFFFFFF);
  // The slowest of the ten lives between 0.25 s and 0.5 s, that is 25 to 50 ticks, plus one for
  // the emitter; the upper bound leaves one more for rounding.
  int ticks = ticksUntilDead(explosion, 0.01);
  EXPECT_GE(ticks, 26);
  EXPECT_LE(ticks, 52);
}

TEST_F(ExplosionTest, MissingResourceIsFatal) {
  // Only the plain name goes; the frames "smoke:N" stay registered, so the error shows that the
  // burst looks up the whole sheet.
  t.engine->resourceManager->byName.erase("smoke");
  std::string text = fatalText([] { Smoke(1, 0, 0, 0, 10, 20, 0, 1, 1, 2, 1, 2, 0xFFFFFFFF); });
  EXPECT_NE(std::string::npos, text.find("Could not find resource 'smoke'.")) << text;
}

}  // namespace
