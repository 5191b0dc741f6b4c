/*
 * Drives an emitter, its particles and the single-sprite effects by calling tick with chosen time
 * steps, then compares position, scale, alpha and the bDead flag with values worked out by hand. A
 * tick only flags an object dead; an emitter deletes its dead children and dies once it has none.
 * Random values are checked by seeding the generator again and drawing the same numbers in the
 * same order.
 */
#include "graphics/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/FadingSprite.h"
#include "graphics/GlintParticle.h"
#include "graphics/Particle.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Spark.h"
#include "graphics/Texture.h"
#include "platform/win32/CRandom.h"
#include "support/SceneFixture.h"

namespace {

class ParticleEmitterTest : public SceneFixture {
protected:
  ParticleEmitterTest() { crtSrand(1234); }
  // Ticks `object` in steps of dt until it is flagged dead; the number of ticks, or -1.
  static int ticksUntilDead(QovBase& object, double dt, int limit = 1000) {
    for (int i = 1; i <= limit; i++) {
      object.tick(0, dt);
      if (object.bDead) return i;
    }
    return -1;
  }
};

TEST_F(ParticleEmitterTest, EmptyEmitterDiesOnItsFirstTick) {
  ParticleEmitter emitter(0, 0, 0, 0, 10, 20, 0, 1, 1, 2, 0xFFFFFFFF, nullptr, 1, 2);
  EXPECT_EQ(nullptr, emitter.firstChild);
  emitter.tick(0, 0.01);
  EXPECT_TRUE(emitter.bDead);
}

TEST_F(ParticleEmitterTest, BurstFollowsTheSeededGeneratorAndEmptiesItself) {
  Texture frames(8, 8);
  ParticleEmitter emitter(5, 10, 20, 0, 50, 50, 0.0f, 0.0f, 1, 1, 0xFFFFFFFF, &frames, 2.0, 2.0);
  EXPECT_EQ(5u, emitter.countChildren());
  // Building the emitter already used up the numbers, so the same seed is set again to replay
  // them. The five draws per particle below must match the order in the constructors, or every
  // later particle is compared with the wrong number.
  crtSrand(1234);
  for (BasicLink* node = emitter.firstChild; node; node = node->next) {
    auto* p = static_cast<Particle*>(node);
    // crtRand gives 0 to 32767, so r1 is in [0, 1). With r1 = 0.5 the cosine is 1 and the particle
    // ends at x = 60; with r1 = 0 it is 0 and the end stays at x = 10.
    float r1 = crtRand() / 32768.0f;
    crtRand();  // r2: dMin == dMax
    crtRand();  // r3 rate
    crtRand();  // r4 size
    crtRand();  // the particle's own rotation
    // spread 0: every particle flies along the direction over d * cos((2 r1 - 1) pi / 2).
    EXPECT_NEAR(10 + 50 * std::cos((2 * r1 - 1) * 3.14159265f / 2), p->end.x, 1e-3);
    EXPECT_FLOAT_EQ(20.0f, p->end.y);
  }
  // rate 2: gone after half a second of age, then the emitter follows.
  int ticks = 0;
  // The limit of 100 keeps a failure from looping forever. After five ticks the age is 0.5 and
  // progress exactly 1, which does not kill yet; the sixth tick does.
  while (!emitter.bDead && ticks < 100) {
    emitter.tick(0, 0.1);
    ticks++;
  }
  EXPECT_EQ(6, ticks) << "particles die at age 0.6, their parent deletes them, the empty emitter dies";
}

TEST_F(ParticleEmitterTest, ParticleEndsOnTheLastFrameAtItsEnd) {
  graphics->bSimulate256x256TextureHW = false;
  std::string name = writeImage("anim.tga", 32, 8, [](int, int) { return 0xFFFFFFFFu; });
  writeText(name + ".ini",
            "[Skin 0]\nleft=0\ntop=0\nwidth=8\nheight=8\n[Skin 1]\nleft=8\ntop=0\nwidth=8\nheight=8\n"
            "[Skin 2]\nleft=16\ntop=0\nwidth=8\nheight=8\n");
  Texture frames(name, 0);
  Particle p(0, 0, 0, 100, 0, 1, 0xFFFFFFFF, &frames, 1.0);
  p.tick(0, 0.1);
  EXPECT_EQ(frames.frames[0], p.pSkin);
  // Progress is now 0.1 + 0.9 = 1. Three frames times 1 would be index 3, one past the end, so the
  // last frame must hold.
  p.tick(0, 0.9);
  EXPECT_EQ(frames.frames[2], p.pSkin);
  EXPECT_NEAR(100.0f, p.position.x, 1e-3);
  EXPECT_FALSE(p.bDead);
  p.tick(0, 0.01);
  EXPECT_TRUE(p.bDead);
}

TEST_F(ParticleEmitterTest, ParticleOfATextureWithoutFramesHasNoSkin) {
  Texture frames(8, 8);
  // The skins are deleted by hand because the cleared list no longer leads to them.
  for (Skin* s : frames.frames) delete s;
  frames.frames.clear();
  Particle p(0, 0, 0, 10, 0, 1, 0xFFFFFFFF, &frames, 1.0);
  p.tick(0, 0.5);
  EXPECT_EQ(nullptr, p.pSkin);
}

TEST_F(ParticleEmitterTest, GlintShrinksAndSpins) {
  ResourceManager resources;
  t.engine->resourceManager = &resources;
  Texture glint(8, 8);
  resources.addResource("glint:0", glint.frames[0]);
  GlintParticle g(0, 0, 0, 10, 0, 0xFFFFFFFF, 2.0);
  float spin = g.spin;
  g.tick(0, 0.0);
  EXPECT_FLOAT_EQ(1.5f, g.scale.x);
  g.tick(0, 0.25);
  // At rate 2 an age of 0.25 is half the life, and the scale has dropped by a quarter, from 1.5 to
  // 1.125.
  EXPECT_NEAR(1.5f * (1 - 0.25f), g.scale.x, 1e-5);
  EXPECT_NEAR(spin + 0.25f * 4 * 2, g.spin, 1e-5);
  g.tick(0, 0.26);
  EXPECT_TRUE(g.bDead);
  // The engine outlives the local manager, so the pointer must not stay behind.
  t.engine->resourceManager = nullptr;
}

TEST_F(ParticleEmitterTest, SparkDiesWhenTheTailOvertakesTheHead) {
  Quad skin;
  skin.setSize(10, 2);
  Spark spark(&skin, 0, 0, 0, 100, 0, 0xFFFFFFFF, 1.0);
  spark.tick(0, 0.5);
  // The position follows 100 x (1 - (1 - age)^2): 75 at 0.5 and 93.75 at 0.75.
  EXPECT_NEAR(75.0f, spark.position.x, 1e-3);
  EXPECT_FALSE(spark.bDead);
  spark.tick(0, 0.25);
  EXPECT_NEAR(93.75f, spark.position.x, 1e-3);
  EXPECT_FALSE(spark.bDead) << "head and tail meet at 0.75";
  spark.tick(0, 0.01);
  EXPECT_TRUE(spark.bDead);
}

TEST_F(ParticleEmitterTest, FadingSpriteFadesInHoldsAndFadesOut) {
  FadingSprite sprite;
  sprite.delay = 0.5;
  sprite.duration = 2.0;
  sprite.fadeIn = 0.5;
  sprite.fadeOut = 0.5;
  sprite.tick(0, 0.25);
  sprite.render();
  EXPECT_EQ(0, t.engine->frameStats[Qov::STAT_RENDERABLES_CONSIDERED]) << "not drawn during its delay";
  sprite.tick(0, 0.25);
  sprite.render();
  EXPECT_EQ(1, t.engine->frameStats[Qov::STAT_RENDERABLES_CONSIDERED]);
  struct Step { double dt; uint32_t alpha; };
  // Times count from the end of the delay: 0.25 is halfway through the fade in (127.5, rounded to
  // 128), 0.5 to 1.5 is full, and 1.75 is halfway through the fade out.
  for (Step s : {Step{0.25, 128}, {0.25, 255}, {1.0, 255}, {0.25, 128}}) {
    sprite.tick(0, s.dt);
    EXPECT_EQ(s.alpha, static_cast<uint32_t>(sprite.color) >> 24) << "elapsed " << sprite.elapsed;
    EXPECT_FALSE(sprite.bDead);
  }
  sprite.tick(0, 0.25);
  EXPECT_EQ(0u, static_cast<uint32_t>(sprite.color) >> 24);
  EXPECT_TRUE(sprite.bDead);
}

}  // namespace
