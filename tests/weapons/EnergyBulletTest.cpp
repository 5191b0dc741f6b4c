// Energy segments: the body test over the distance flown, the cut at the first circle, the
// single hit, the circle list by owner and the removal once the tail has passed.
#include "weapons/EnergyBullet.h"

#include "graphics/Quad.h"

#include "weapons/BulletGatling.h"
#include "weapons/BulletGatling3.h"
#include "weapons/ThickLaser.h"
#include "weapons/WeaponsFixture.h"

namespace {

class EnergyBulletTest : public WeaponsFixture {
protected:
  template <class B = BulletGatling>
  B* shoot(QovBase* owner, float x, float y, float angle = 1.5707964f, float speed = 1000.0f) {
    B* b = new B;
    server->role->registerObject(b, 0);
    b->spawn(owner, x, y, 0.0f, angle, speed);
    server->gc->layerPlayerShots->appendChild(b);
    return b;
  }
};

TEST_F(EnergyBulletTest, StopsAtTheFirstCircleAndHitsOnce) {
  addPlayer(3, 0, Vec3(0.0f, -250.0f, 0.0f));
  DamageTarget* t = addTarget(0.0f, 50.0f, 10.0f, *server);
  DamageTarget* behind = addTarget(0.0f, 80.0f, 10.0f, *server);
  BulletGatling* b = shoot(player(), 0.0f, 0.0f);
  EXPECT_EQ(b->cutLength, 99999.0f);
  for (int i = 0; i < 5; i++) b->tick(0.0, 0.01);  // 50 units: the body reaches the circle at 40
  ASSERT_EQ(t->hits.size(), 1u);
  EXPECT_TRUE(behind->hits.empty());
  EXPECT_EQ(t->hits[0].amount, 50);
  EXPECT_NEAR(t->hits[0].y, 40.0f, 0.5f);  // the circle's near edge
  EXPECT_TRUE(b->bHasHit);
  EXPECT_NEAR(b->cutLength, 40.0f, 0.5f);
  EXPECT_FALSE(b->bDead);
  // It keeps moving, tests no more, and goes once its tail (L = 40) passes the cut point.
  int ticks = 0;
  while (!b->bDead && ticks < 100) {
    b->tick(0.0, 0.01);
    ticks++;
  }
  EXPECT_EQ(t->hits.size(), 1u);
  EXPECT_TRUE(behind->hits.empty());
  EXPECT_GT(b->travelled, b->cutLength + GATLING_LENGTH);
  EXPECT_LE(b->travelled, b->cutLength + GATLING_LENGTH + 10.0f + 1e-3f);
}

TEST_F(EnergyBulletTest, CannotHitBehindTheMuzzle) {
  addPlayer(3, 0, Vec3(0.0f, -250.0f, 0.0f));
  // A circle just behind the launch point: the body is only as long as the distance flown.
  DamageTarget* t = addTarget(0.0f, -25.0f, 10.0f, *server);
  BulletGatling* b = shoot(player(), 0.0f, 0.0f);
  b->tick(0.0, 0.005);  // 5 units flown; the full body (32) would reach back to -27
  EXPECT_TRUE(t->hits.empty());
  EXPECT_FALSE(b->bHasHit);
}

TEST_F(EnergyBulletTest, OwnerDecidesWhichListIsTested) {
  addPlayer(3, 0, Vec3(0.0f, 40.0f, 0.0f));  // the ship's circle where the shots fly
  DamageTarget* enemy = addTarget(0.0f, 40.0f, 10.0f, *server);
  EnergyBullet* playerShot = shoot(player(), 0.0f, 0.0f);
  EnergyBullet* turretShot = shoot(nullptr, 0.0f, 0.0f);
  EXPECT_TRUE(playerShot->bPlayerShot);
  EXPECT_FALSE(turretShot->bPlayerShot);
  for (int i = 0; i < 5; i++) {
    playerShot->tick(0.0, 0.01);
    turretShot->tick(0.0, 0.01);
  }
  EXPECT_EQ(enemy->hits.size(), 1u);  // only the player's shot
  EXPECT_TRUE(turretShot->bHasHit);   // the turret's shot met the ship instead
}

// Only players' shots are counted as fired: a turret's thick laser (no owner) is an enemy shot.
TEST_F(EnergyBulletTest, OnlyPlayersShotsCountAsFired) {
  Quad* laser = new Quad(nullptr, 0);
  laser->width = 64.0f;
  addResource("thickLaser:0", laser);
  addPlayer(3, 0, Vec3(0.0f, -250.0f, 0.0f));
  shoot<ThickLaser>(nullptr, 0.0f, 100.0f, -1.5707964f, 200.0f);
  shoot<BulletGatling>(nullptr, 0.0f, 100.0f, -1.5707964f);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 0);
  shoot(player(), 0.0f, 0.0f);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 1);
}

TEST_F(EnergyBulletTest, ThicknessChangesOnlyTheDrawnWidth) {
  BulletGatling thin;
  BulletGatling3 thick;
  EXPECT_EQ(thin.spriteLength(), thick.spriteLength());
  EXPECT_EQ(thin.thicknessScale, 0.5f);
  EXPECT_EQ(thick.thicknessScale, 1.0f);
  EXPECT_EQ(thin.bClipRear, 0);
  EXPECT_EQ(thick.damage, 125);
  addPlayer(3, 0);
  EnergyBullet* b = shoot<BulletGatling3>(player(), 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(b->scale.y, 1.0f);
  EXPECT_EQ(shoot(player(), 0.0f, 0.0f)->scale.y, 0.5f);
}

}  // namespace
