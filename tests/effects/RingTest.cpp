/*
 * Ticks rings and energy arcs by hand and checks their shape, colour and end of life. Tests that
 * depend on the network side create a NetRole before the effect, its last argument choosing client
 * (false) or server (true). The fixture first puts a network into the engine, and the ring's radii
 * are read back from its skin's vertices.
 */
#include "effects/Ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "effects/EffectsFixture.h"
#include "effects/EnergyPullObject.h"
#include "engine/RuntimeClassManager.h"
#include "graphics/RingQuad.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

namespace {

class RingTest : public EffectsFixture {
protected:
  RingTest() {
    if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
    t.engine->network = new QovNetwork();
  }
  ~RingTest() override {
    // Deleted while the engine in t still exists, and cleared so that no stale pointer stays in
    // it.
    delete t.engine->network;
    t.engine->network = nullptr;
  }
  static std::pair<float, float> radii(const Ring& ring) {
    const Vertex* v = ring.pSkin->vertexBuffer.pVertexArray;
    return {std::hypot(v[0].x, v[0].y), std::hypot(v[1].x, v[1].y)};
  }
};

TEST_F(RingTest, ShieldsItsOwnerWithSegmentsByDetail) {
  struct Case { int detail, segments; };
  for (Case c : {Case{EffectDetail::HIGH, 64}, Case{EffectDetail::LOW, 32}}) {
    // Pinned before the ring is built, since the segment count is checked with no tick in between.
    EffectDetail::pinForTests(c.detail);
    Ring ring;
    EXPECT_TRUE(ring.bShieldsOwner);
    EXPECT_FALSE(ring.bDrawFirst);
    EXPECT_EQ(c.segments, ring.ringQuad()->segments);
  }
}

TEST_F(RingTest, ClientRingPulsesThenFliesOutAndFades) {
  NetRole client(NetRole::GAME_LOCAL, "", 0.0, "", 0.05, false);
  Ring ring;
  ring.timeLeft = 3.0;  // as the start call leaves it
  // Start of the last half swing. At timeLeft = pi/8 the cosine is cos(pi) = -1, so k = 0 and both
  // formulas for the outer radius give 50; from there it runs out to 850 at timeLeft 0 without a
  // jump.
  const double fade = std::numbers::pi / 8;
  double dt = 0.01;
  while (ring.timeLeft > 0.0) {
    ring.tick(0, dt);
    float k = 0.5f * static_cast<float>(std::cos(8 * ring.timeLeft)) + 0.5f;
    auto [a, b] = radii(ring);
    if (ring.timeLeft > fade) {
      EXPECT_NEAR(50 + 50 * k, a, 1e-2) << ring.timeLeft;
      EXPECT_NEAR(25 * k, b, 1e-2) << ring.timeLeft;
      EXPECT_EQ(255, ring.color.getA());
    } else {
      EXPECT_NEAR(50 + 800 * k, a, 0.1) << ring.timeLeft;
      EXPECT_EQ(static_cast<int>(255.0 * ring.timeLeft / fade), ring.color.getA()) << ring.timeLeft;
    }
    EXPECT_FALSE(ring.bDead) << "only the serving side removes the ring";
  }
  EXPECT_EQ(0, ring.color.getA());
}

TEST_F(RingTest, ServingSideHidesTheRingAndRemovesItWhenTimeIsUp) {
  NetRole server(NetRole::GAME_LOCAL, "", 0.0, "", 0.05, true);
  Ring ring;
  server.registerObject(&ring, 0);
  ring.start(nullptr, 3.0);
  EXPECT_TRUE(ring.bHidden);
  EXPECT_DOUBLE_EQ(3.0, ring.timeLeft);
  int ticks = ticksUntilDead(ring, 0.125);
  EXPECT_EQ(24, ticks) << "3 s in steps of 1/8 s";
  // The ring is a local that dies before the role, so it is taken out of the role first.
  server.unregisterObject(&ring);
}

TEST_F(RingTest, EnergyArcWithoutSpinStaysAtItsBaseAngle) {
  NetRole client(NetRole::GAME_LOCAL, "", 0.0, "", 0.05, false);
  EnergyPullObject arc;
  arc.radius = 100.0f;
  arc.baseAngle = std::numbers::pi_v<float> / 2;
  for (int i = 0; i < 10; i++) arc.tick(0, 0.05);
  EXPECT_NEAR(0.0f, arc.position.x, 1e-3);
  EXPECT_NEAR(100.0f, arc.position.y, 1e-3);
  EXPECT_NEAR(std::numbers::pi_v<float>, arc.rotation.z, 1e-5);
  arc.spinRate = 2 * std::numbers::pi_v<float>;
  // 1.5 s at one turn per second makes 1.5 turns, so the angle has to wrap to stay in range.
  for (int i = 0; i < 15; i++) arc.tick(0, 0.1);
  EXPECT_GE(arc.spinAngle, 0.0f);
  EXPECT_LT(arc.spinAngle, 2 * std::numbers::pi_v<float>) << "kept within one turn";
}

}  // namespace
