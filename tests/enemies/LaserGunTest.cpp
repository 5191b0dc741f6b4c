// Gun turrets: aim turns, tentacle bend, shots of each kind, no damage.
#include "enemies/LaserGun.h"

#include "enemies/BossFixture.h"
#include "enemies/LaserGun1.h"
#include "enemies/LaserGun2.h"
#include "enemies/MotionController.h"
#include "weapons/TaperBeamRed.h"

namespace {

constexpr float LASER_GUN_TEST_PI = 3.14159265f;

class LaserGunTest : public BossFixture {
public:
  // Returns the server's turret; tests reach the other side's object through clientCopy.
  template <class T>
  T* spawnGun(float x, float y, float angle) {
    return peers.spawn<T>([&](T* g) { g->construct(x, y, angle, true); });
  }
};

TEST(LaserGunAngleTest, TheBendIsTheShortestSignedTurn) {
  struct Case {
    float from, to, turn;
  } cases[] = {{LASER_GUN_TEST_PI / 2, LASER_GUN_TEST_PI / 2, 0.0f},        {0.0f, LASER_GUN_TEST_PI / 2, LASER_GUN_TEST_PI / 2},         {LASER_GUN_TEST_PI / 2, 0.0f, -LASER_GUN_TEST_PI / 2},
               {0.1f, 2 * LASER_GUN_TEST_PI - 0.1f, -0.2f},  {2 * LASER_GUN_TEST_PI - 0.1f, 0.1f, 0.2f},     {-LASER_GUN_TEST_PI / 2, 3 * LASER_GUN_TEST_PI / 2, 0.0f},
               {5 * LASER_GUN_TEST_PI / 4, LASER_GUN_TEST_PI / 4, -LASER_GUN_TEST_PI}};
  // Magnitudes are compared here because from 5/4 pi to 1/4 pi is exactly half a turn, where
  // rounding may give plus or minus pi.
  for (const Case& c : cases)
    EXPECT_NEAR(std::fabs(LaserGun::angleDifference(c.from, c.to)), std::fabs(c.turn), 1e-4f)
        << c.from << " -> " << c.to;
  // The sign is checked on a case that crosses zero: from 0.1 back to -0.1, which is 2 pi - 0.1,
  // is a turn of -0.2.
  EXPECT_NEAR(LaserGun::angleDifference(0.1f, 2 * LASER_GUN_TEST_PI - 0.1f), -0.2f, 1e-4f);
}

TEST_F(LaserGunTest, ARateSetsHowLongTheHeadAndTentacleTurn) {
  struct Case {
    float rate;
    // The expected duration is 1 / rate, whatever the angle to cover: a rate of 0.25 takes 4 s.
    double seconds;
  } cases[] = {{0.25f, 4.0}, {1.0f, 1.0}, {3.0f, 1.0 / 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate);
    LaserGun* gun = spawnGun<LaserGun2>(0.0f, 0.0f, 3 * LASER_GUN_TEST_PI / 2);
    peers.step(1.0 / 60.0);
    peers.onServer([&] { gun->setAim(300.0f, 0.0f, c.rate); });
    peers.deliver();
    peers.run(c.seconds * 0.5);
    for (LaserGun* copy : {gun, peers.clientCopy(gun)}) EXPECT_LT(copy->bend.progress, 1.0f);
    // The extra 0.05 s covers frames that don't divide the duration evenly, such as 1/3 s.
    peers.run(c.seconds * 0.5 + 0.05);
    for (LaserGun* copy : {gun, peers.clientCopy(gun)}) {
      EXPECT_GE(copy->bend.progress, 1.0f);
      // The base angle is 3/2 pi and the aim point lies at angle 0, so the shortest bend is
      // forward by a quarter turn.
      EXPECT_NEAR(copy->bend.value, LASER_GUN_TEST_PI / 2, 3e-3f);  // rates and aims travel as 16-bit floats
      // Going through angleDifference lets a head angle just below 2 pi count as close to 0.
      EXPECT_NEAR(std::fabs(LaserGun::angleDifference(copy->headAngle.value, 0.0f)), 0.0f, 0.05f);
    }
  }
}

TEST_F(LaserGunTest, AimingAlongTheBaseAngleLeavesTheTentacleStraight) {
  LaserGun* gun = spawnGun<LaserGun2>(0.0f, 0.0f, 3 * LASER_GUN_TEST_PI / 2);
  // Straight down from the origin is 3/2 pi, the turret's own base angle, so no bend is left.
  peers.onServer([&] { gun->setAim(0.0f, -500.0f, 3.0f); });
  peers.deliver();
  peers.run(0.5);
  EXPECT_NEAR(gun->bend.value, 0.0f, 1e-4f);
}

TEST_F(LaserGunTest, ShotsAreNotDamage) {
  LaserGun* gun = spawnGun<LaserGun2>(0.0f, 0.0f, 3 * LASER_GUN_TEST_PI / 2);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  EXPECT_EQ(peers.hit(gun, shot, 1000), 0);
  EXPECT_FALSE(gun->bDead);
}

TEST_F(LaserGunTest, TheRedTurretProjectsABeamFromItsMuzzle) {
  LaserGun* gun = spawnGun<LaserGun1>(0.0f, 0.0f, LASER_GUN_TEST_PI / 2);
  peers.onServer([&] { gun->fire(10.0f, 20.0f, 0.0f); });
  peers.deliver();
  ASSERT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 1);
  auto* beam = static_cast<TaperBeam*>(QovBase::fromLink(peers.server.gc->layerEnemyShots->firstChild));
  // The exact class is asserted before any beam field is read, since the cast above checks
  // nothing.
  ASSERT_TRUE(beam->getClass()->isDerivedFrom(&TaperBeamRed::classRecord));
  // With a last fire argument of 0 the muzzle offset falls wholly on x, and y stays at 20.
  EXPECT_NEAR(beam->position.x, 10.0f + LaserGun1::MUZZLE, 1e-3f);
  EXPECT_NEAR(beam->position.y, 20.0f, 1e-3f);
  EXPECT_EQ(beam->source.get(), gun);
  // The beam's source must resolve to the client's own turret, not to the server's object.
  EXPECT_EQ(peers.clientCopy(beam)->source.get(), peers.clientCopy(gun));
}

}  // namespace
