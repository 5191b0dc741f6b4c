// The player's ordnance: the launcher's one launch per press, the missile's flight to the
// centre and the screen-wide blast of missile and mine.
#include "weapons/SuperMissile.h"

#include <cmath>

#include "weapons/MissileLauncher.h"
#include "weapons/SuperMine.h"
#include "weapons/WeaponsFixture.h"

namespace {

// Launches missiles and mines by hand and checks their flight, their blast and the launcher's
// press handling. The player must be added before a launch, since the player becomes the object's
// owner. Nothing moves between explicit tick calls, so each test decides how much time passes.
// Effects are read from the hits recorded by the targets, the enemy shot layer and the wave
// statistics.
class SuperMissileTest : public WeaponsFixture {
protected:
  template <class O>
  O* launch(Vec3 at) {
    O* o = new O;
    server->role->registerObject(o, 0);
    o->construct(player(), at.x, at.y, at.z);
    server->gc->layerPlayerShots->appendChild(o);
    return o;
  }
  // One enemy shot in the shot layer.
  QovBase* enemyShot() {
    QovBase* shot = new GameObject;
    server->role->registerObject(shot, 0);
    server->gc->layerEnemyShots->appendChild(shot);
    return shot;
  }
};

TEST_F(SuperMissileTest, MissileFromTheCentreDetonatesAtItsFirstTick) {
  addPlayer(0, 0);
  // The flight test below has the missile go off about 64 units from the centre; (10, 10) is only
  // some 14 units away, so one tick is enough.
  SuperMissile* m = launch<SuperMissile>(Vec3(10.0f, 10.0f, 0.0f));
  EXPECT_EQ(server->gc->waveStats.missilesUsed, 1);
  // Added after the launch and roughly 390 units from the centre, so a hit shows that targets are
  // taken at the moment of the blast and at long range.
  DamageTarget* t = addTarget(300.0f, 250.0f, 10.0f, *server);
  m->tick(0.0, 0.01);
  EXPECT_TRUE(m->bDead);
  ASSERT_EQ(t->hits.size(), 1u);
  EXPECT_EQ(t->hits[0].amount, 10000);
  EXPECT_EQ(t->hits[0].kindMask, 0u);
}

TEST_F(SuperMissileTest, MissileFliesToTheCentreSpeedingUp) {
  addPlayer(0, 0);
  SuperMissile* m = launch<SuperMissile>(Vec3(0.0f, -200.0f, 0.0f));
  EXPECT_NEAR(m->heading, 1.5707964f, 1e-6f);
  int ticks = 0;
  // The cap of 1000 ticks makes a missile that never detonates fail the check below instead of
  // hanging the run.
  while (!m->bDead && ticks < 1000) {
    m->tick(0.0, 0.02);
    ticks++;
  }
  EXPECT_TRUE(m->bDead);
  // Detonation comes in the first tick that ends within 64 units of the centre. From y = -200 that
  // takes about 1.2 s, when the speed is near 205, so a step is about 4 units and the 20 of slack
  // is ample.
  EXPECT_LT(m->position.y, -64.0f + 20.0f);
  EXPECT_GT(m->position.y, -64.0f);
  // Starts at 25 and gains 150 per second, which is 3 per tick of 0.02.
  EXPECT_NEAR(m->speed, 25.0f + 150.0f * 0.02f * ticks, 1e-2f);
}

// The sprite's +x axis (where the missile sprite has its nose) is turned onto the direction in
// which the missile moves, from wherever it is launched.
TEST_F(SuperMissileTest, SpriteAxisLeadsTheFlight) {
  addPlayer(0, 0);
  // The starts lie on both sides of the centre in x and in y, so a wrong sign on either axis shows
  // up.
  for (Vec3 from : {Vec3(0.0f, -250.0f, 0.0f), Vec3(-300.0f, -200.0f, 0.0f), Vec3(350.0f, -120.0f, 0.0f),
                    Vec3(200.0f, 250.0f, 0.0f)}) {
    SuperMissile* m = launch<SuperMissile>(from);
    const Vec3 before = m->position;
    m->tick(0.0, 0.05);
    const Vec3 moved = m->position - before;
    const float length = std::sqrt(moved.x * moved.x + moved.y * moved.y);
    ASSERT_GT(length, 0.0f);
    // Cosine and sine are compared instead of angles, so a rotation that differs by a full turn
    // still matches.
    const float c = std::cos(m->rotation.z), s = std::sin(m->rotation.z);
    EXPECT_NEAR(c, moved.x / length, 1e-4f) << from.x << ", " << from.y;
    EXPECT_NEAR(s, moved.y / length, 1e-4f) << from.x << ", " << from.y;
    m->bDead = 1;
  }
}

TEST_F(SuperMissileTest, BlastHitsEveryOwnerOnceAndClearsEnemyShots) {
  for (bool mine : {false, true}) {
    SCOPED_TRACE(mine ? "mine" : "missile");
    // A fresh fixture per pass, because missilesUsed is expected to be 1 for the missile and for
    // the mine alike.
    TearDown();
    SetUp();
    addPlayer(0, 0);
    DamageTarget* twoCircles = addTarget(-350.0f, 280.0f, 10.0f, *server);
    CollisionCircle* extra = new CollisionCircle;
    server->role->registerObject(extra, 0);
    twoCircles->circles.appendChild(extra);
    extra->local_attach(twoCircles, 30.0f, 0.0f, 0.0f, 10.0f);
    // The list is emptied and refilled so that both circles of the first target stand in it; a
    // blast counted per circle would then give two hits. The other target comes later, or its
    // circle would be dropped here too.
    server->gc->enemyCircles.deleteChildren();
    twoCircles->registerCollisionCircles(&server->gc->enemyCircles);
    DamageTarget* other = addTarget(200.0f, -100.0f, 10.0f, *server);
    QovBase* shots[] = {enemyShot(), enemyShot()};
    (void)shots;
    if (mine) {
      SuperMine* m = launch<SuperMine>(Vec3(0.0f, -200.0f, 0.0f));
      // After 0.6 s the mine still waits and both shots remain; the next 0.5 s, 1.1 s in total,
      // sets it off.
      m->tick(0.0, 0.6);
      EXPECT_EQ(server->gc->layerEnemyShots->countChildren(), 2u);
      m->tick(0.0, 0.5);
      EXPECT_TRUE(m->bDead);
    } else {
      launch<SuperMissile>(Vec3(0.0f, 0.0f, 0.0f))->tick(0.0, 0.01);
    }
    EXPECT_EQ(twoCircles->hits.size(), 1u);
    EXPECT_EQ(other->hits.size(), 1u);
    // The body runs only for a shot that survived, so an empty layer passes silently.
    for (BasicLinkIterator it(server->gc->layerEnemyShots); !it.bEnd; it.next()) ADD_FAILURE() << "shot left";
    EXPECT_EQ(server->gc->waveStats.missilesUsed, 1);
    EXPECT_EQ(server->gc->waveStats.shotsFired, 0);
  }
}

TEST_F(SuperMissileTest, LauncherSpendsOneMissilePerPress) {
  struct Case {
    const char* name;
    int missiles;
    bool overheated;
    int state;
    int launched;
  };
  const Case cases[] = {
      {"a press launches one", 3, false, PlayerObject::IN_PLAY, 1},
      {"no missiles left", 0, false, PlayerObject::IN_PLAY, 0},
      {"an overheated weapon does not matter", 1, true, PlayerObject::IN_PLAY, 1},
      {"a ship out of its flying state cannot", 1, false, PlayerObject::DESTROYED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    addPlayer(0, 0);
    player()->missiles = c.missiles;
    ship()->bOverheated = c.overheated;
    ship()->state = c.state;
    MissileLauncher* launcher = ship()->missileLauncher;
    ASSERT_NE(launcher, nullptr);
    // The flag stands for the press edge, not for the held button, so the second tick without it
    // must not launch again.
    player()->bMissilePressed = true;
    launcher->tick(0.0, 0.02);
    player()->bMissilePressed = false;  // held: no pressed edge
    launcher->tick(0.0, 0.02);
    EXPECT_EQ(server->gc->waveStats.missilesUsed, c.launched);
    EXPECT_EQ(player()->missiles, c.missiles - c.launched);
    int missiles = 0;
    // Counts the missiles really in the layer, as a check independent of the statistics.
    for (QovBase* o : childrenOf(server->gc->layerPlayerShots))
      missiles += o->getClass()->isDerivedFrom(&SuperMissile::classRecord);
    EXPECT_EQ(missiles, c.launched);
  }
}

}  // namespace
