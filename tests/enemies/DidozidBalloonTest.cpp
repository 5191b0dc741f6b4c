// Balloon didozids: one balloon lost per depletion of health, the fall, the real death and the
// egg drop; server and client agree.
#include "enemies/DidozidBalloon.h"

#include "enemies/Egg.h"
#include "enemies/MoverLine.h"
#include "enemies/WaveEnemyFixture.h"

namespace {

// Drives a balloon didozid through its stages on a server and a client. The stage counts balloons
// already lost: each depletion below MAXSTAGE raises it by one and refills the health, and
// reaching MAXSTAGE starts the fall, where the next depletion is the real death. Tests either
// shoot their way through the stages or start at a late one to reach the fall quickly.
class DidozidBalloonTest : public WaveEnemyFixture {
public:
  DidozidBalloon* spawnBalloon(int32_t stage) {
    return peers.spawn<DidozidBalloon>([&](DidozidBalloon* b) { b->construct(stage); });
  }
};

TEST_F(DidozidBalloonTest, LosesBalloonsOneByOneThenFallsAndDiesForPoints) {
  // Health and points depend on the planet, so it is set before the spawn; planet 1 gives the 100
  // health that each hit below uses up exactly.
  peers.setGame(1, 0);
  DidozidBalloon* balloon = spawnBalloon(0);
  PlayerInfo* player = peers.server.players[0];
  TestShot* shot = peers.shotOwnedBy(player);
  // The last pass reaches MAXSTAGE. The health is refilled even then, so the faller needs one more
  // full depletion.
  for (int32_t popped = 1; popped <= DidozidBalloon::MAXSTAGE; popped++) {
    SCOPED_TRACE(testing::Message() << "depletion " << popped);
    EXPECT_EQ(peers.hit(balloon, shot, 100), 100);
    for (DidozidBalloon* copy : {balloon, peers.clientCopy(balloon)}) {
      EXPECT_EQ(copy->stage, popped);
      EXPECT_EQ(copy->health, 100);
      EXPECT_EQ(copy->pSkin, qov->resourceManager->find("didozidBalloon:" + std::to_string(popped)));
    }
    EXPECT_FALSE(balloon->bDead);
    EXPECT_EQ(player->score, 0);
  }
  // Falling: straight down to 0.6 screen heights below the centre, removed when done.
  EXPECT_TRUE(balloon->motionController->bDieWhenDone);
  // The cast is unchecked, so the null and class assertions that follow must both pass before the
  // target is read.
  auto* line = static_cast<MoverLine*>(balloon->motionController->firstMover());
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->getClass()->isDerivedFrom(&MoverLine::classRecord));
  // 0.6 of the 600 unit height puts the target at y = -360, which is 60 units under the bottom
  // edge at -300.
  EXPECT_FLOAT_EQ(line->target.y, -0.6f * 600.0f);
  ASSERT_NE(peers.clientCopy(balloon)->motionController->firstMover(), nullptr);
  peers.hit(balloon, shot, 100);
  EXPECT_TRUE(balloon->bDead);
  EXPECT_EQ(player->score, 5000);
  EXPECT_EQ(peers.client.players[0]->score, 5000);
  // The type-0 food always drops.
  EXPECT_GE(EnemyPeers::countChildren(peers.server.gc->layerCollectibles), 1);
}

TEST_F(DidozidBalloonTest, HealthAndPointsGrowWithThePlanet) {
  struct Case {
    int planet;
    int32_t health;
    int32_t points;
  };
  // Planets 0 and 1 are equal. After that each planet adds 25 health and 1000 points: planet 9 is
  // 8 steps up, so 100 + 8 * 25 = 300 and 5000 + 8 * 1000 = 13000.
  for (Case c : {Case{0, 100, 5000}, Case{1, 100, 5000}, Case{3, 150, 7000}, Case{9, 300, 13000}}) {
    SCOPED_TRACE(testing::Message() << "planet " << c.planet);
    peers.setGame(c.planet, 0);
    DidozidBalloon* balloon = spawnBalloon(2);
    for (DidozidBalloon* copy : {balloon, peers.clientCopy(balloon)}) {
      EXPECT_EQ(copy->health, c.health);
      EXPECT_EQ(copy->points, c.points);
      EXPECT_EQ(copy->stage, 2);
      EXPECT_DOUBLE_EQ(copy->shotIntervalMin, 3.0);
      EXPECT_DOUBLE_EQ(copy->shotIntervalMax, 10.0);
    }
  }
}

TEST_F(DidozidBalloonTest, OneOverwhelmingBlowKillsWithBalloonsLeft) {
  DidozidBalloon* balloon = spawnBalloon(0);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // Twelve times the full health in one blow skips the stages altogether, where a hit of 100 would
  // cost a single balloon. The stage stays at 0.
  peers.hit(balloon, shot, 1200);
  EXPECT_TRUE(balloon->bDead);
  EXPECT_EQ(balloon->stage, 0);
  EXPECT_EQ(peers.server.players[0]->score, 5000);
  // The client shows the smoke of the death.
  EXPECT_GE(EnemyPeers::countChildren(peers.client.gc->layerEffects), 1);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
}

TEST_F(DidozidBalloonTest, AnUnshotFallerLeavesWithoutPointsOrLoot) {
  // Stage 4 is the last one allowed at the start, so a single hit sets off the fall.
  DidozidBalloon* balloon = spawnBalloon(4);
  placeAt(balloon, 50.0f, 100.0f);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  peers.hit(balloon, shot, 100);
  ASSERT_EQ(balloon->stage, 5);
  // The faller is removed during the run, so its UID is saved while the pointer can still be read.
  int32_t uid = balloon->objectUID;
  // 460 units at 100 per second.
  peers.run(5.0);
  // Extra frames after the 4.6 second fall let the removal reach the client too.
  for (int i = 0; i < 3; i++) peers.step(1.0 / 60.0);
  EXPECT_TRUE(peers.gone(uid));
  EXPECT_EQ(peers.server.players[0]->score, 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerCollectibles), 0);
}

TEST_F(DidozidBalloonTest, SwingsWhileFloatingAndTumblesWhileFalling) {
  DidozidBalloon* balloon = spawnBalloon(0);
  peers.run(1.0);
  for (DidozidBalloon* copy : {balloon, peers.clientCopy(balloon)}) {
    EXPECT_LE(std::abs(copy->rotation.z), 0.1f + 1e-6f);
    // The angle is taken straight from the swing phase, so it never leaves 0.1 radians either side
    // of upright.
    EXPECT_NEAR(copy->rotation.z, 0.1f * std::cos(copy->swingPhase), 1e-5f);
  }
  // Setting the stage directly starts the fall without a shot.
  peers.onServer([&] { balloon->setStage(5); });
  peers.deliver();
  float before = balloon->rotation.z;
  peers.run(0.5);
  // 3 radians in half a second is a tumble of 6 radians per second.
  EXPECT_NEAR(balloon->rotation.z - before, 3.0f, 0.05f);
}

TEST_F(DidozidBalloonTest, DropsItsEgg40UnitsBelow) {
  DidozidBalloon* balloon = spawnBalloon(0);
  // With equal seeds both peers draw the same random values, which the closing comparison of the
  // peers relies on.
  seedBoth(7);
  peers.onServer([&] { balloon->attack(10.0f, 200.0f, 0.0f, 0); });
  peers.deliver();
  auto eggs = childrenOf(peers.server.gc->layerEnemyShots);
  ASSERT_EQ(eggs.size(), 1u);
  auto* egg = static_cast<Egg*>(eggs[0]);
  ASSERT_TRUE(egg->getClass()->isDerivedFrom(&Egg::classRecord));
  EXPECT_FLOAT_EQ(egg->position.y, 160.0f);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(DidozidBalloonTest, ABadStartingStageIsFatal) {
  // 5 equals MAXSTAGE, the first value refused: a balloon that starts there would have no balloon
  // left to lose.
  std::string message = fatalMessage([&] { spawnBalloon(5); });
  EXPECT_NE(message.find("startingStage<MAXSTAGE"), std::string::npos) << message;
}

}  // namespace
