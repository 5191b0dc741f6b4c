// Leaders and their followers, the "Pecking order" bonus, and the carriers that release cargo
// as followers: timed emitter, group leader and roaming enemy.
#include "enemies/PathEnemy.h"

#include "enemies/EnemyGroupLeader.h"
#include "enemies/EnemyPeers.h"
#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "enemies/RoamingEnemy.h"
#include "enemies/TimedEmitter.h"
#include "platform/win32/CRandom.h"

#include <cmath>

namespace {

class PathEnemyTest : public ::testing::Test {
public:
  // Two players by default, because the bonus goes to each of them and both scores are checked.
  explicit PathEnemyTest(int players = 2) : peers(players) {}
  // A follower with some health, not yet placed anywhere (a path enemy kept without
  // followers of its own).
  PathEnemy* newFollower() {
    auto* f = peers.spawn<PathEnemy>(
        [](PathEnemy* e) {
          e->construct();
          e->setHealth(10);
        },
        false);
    f->bRemoveWhenEmpty = false;
    peers.clientCopy(f)->bRemoveWhenEmpty = false;
    return f;
  }
  // Attaches the followers one at a time, so index 0 is the front of the line. The leader keeps
  // its default of going when empty, so it disappears once the last follower is gone.
  PathEnemy* lineOf(int count, std::vector<PathEnemy*>& followers) {
    auto* leader = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); });
    for (int i = 0; i < count; i++) {
      followers.push_back(newFollower());
      peers.onServer([&] { leader->attachFollower(followers.back()); });
      peers.deliver();
    }
    return leader;
  }
  void kill(PathEnemy* e) { peers.hit(e, nullptr, 1000); }
  // Takes a follower out without a kill: it is unlinked from the leader and destroyed, so it
  // doesn't count as shot.
  void leave(PathEnemy* leader, PathEnemy* follower) {
    peers.onServer([&] {
      leader->rpc_removeChild(follower);
      follower->destroy();
    });
    peers.deliver();
  }

  EnemyPeers peers;
};

// The bonus is 500 for each follower shot, given if at least four were shot and each was the front
// one at the time. Five in order give 2500; four shot with two leaving give 2000, as those that
// leave neither add to the bonus nor spoil it.
TEST_F(PathEnemyTest, PeckingOrderRewardsLinesShotFrontToBack) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> killOrder;
    std::vector<int> leaving;
    int32_t bonus;
  } cases[] = {
      {"five front to back", 5, {0, 1, 2, 3, 4}, {}, 2500},
      {"second shot first", 5, {1, 0, 2, 3, 4}, {}, 0},
      {"three are too few", 3, {0, 1, 2}, {}, 0},
      {"four of six shot, two left", 6, {0, 1, 2, 3}, {4, 5}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The players are shared by all cases, so the bonus is measured as a difference.
    int32_t before[2] = {peers.server.players[0]->score, peers.server.players[1]->score};
    std::vector<PathEnemy*> followers;
    PathEnemy* leader = lineOf(c.count, followers);
    // Kept because the leader is gone by the time it is looked up, and its pointer must not be
    // used then.
    int32_t leaderUID = leader->objectUID;
    for (int i : c.killOrder) {
      kill(followers[i]);
      // A step between kills lets the dead follower leave the line before the next one is shot.
      peers.step(0.02);
    }
    for (int i : c.leaving) leave(leader, followers[i]);
    peers.step(0.02);
    EXPECT_TRUE(peers.gone(leaderUID));
    for (int p = 0; p < 2; p++) {
      EXPECT_EQ(peers.server.players[p]->score - before[p], c.bonus);
      EXPECT_EQ(peers.client.players[p]->score - before[p], c.bonus);
    }
    peers.step(0.02);
    EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemies), 0);
    EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
  }
}

TEST_F(PathEnemyTest, FollowersKilledInTheSameFrameStillCountInOrder) {
  std::vector<PathEnemy*> followers;
  PathEnemy* leader = lineOf(4, followers);
  for (PathEnemy* f : followers) kill(f);
  // Kills are counted when the hit lands, before any step, so followers that are dead but still
  // linked must not break the order.
  EXPECT_EQ(leader->followersKilled, 4);
  EXPECT_TRUE(leader->bKilledInOrder);
  // The dead followers leave in this pass; the leader finishes in the next.
  peers.step(0.02);
  peers.step(0.02);
  EXPECT_EQ(peers.server.players[0]->score, 2000);
}

TEST_F(PathEnemyTest, AnEmptyLeaderGoesInItsFirstAuthorityTickUnlessKept) {
  auto* empty = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); });
  auto* kept = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); });
  kept->bRemoveWhenEmpty = false;
  peers.clientCopy(kept)->bRemoveWhenEmpty = false;
  int32_t emptyUID = empty->objectUID;
  // The one step removes the leader without followers, while the kept one lives on under the same
  // conditions.
  peers.step(0.02);
  EXPECT_TRUE(peers.gone(emptyUID));
  EXPECT_FALSE(kept->bDead);
  EXPECT_FALSE(peers.clientCopy(kept)->bDead);
}

TEST_F(PathEnemyTest, RotationModeFourLeavesTheRotationToTheLeader) {
  auto* leader = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); });
  leader->bRemoveWhenEmpty = false;
  leader->rotation.z = 1.25f;
  peers.onServer([&] {
    // In this mode the controller still sets the position, but its rotation of 3.0 must not
    // overwrite the 1.25 set above.
    leader->motionController->setRotationMode(MotionController::ROTATE_OWNER);
    leader->motionController->setState({40, 60, 0}, 3.0f, 0.0f);
  });
  peers.step(0.02);
  EXPECT_FLOAT_EQ(leader->rotation.z, 1.25f);
  EXPECT_FLOAT_EQ(leader->position.x, 40.0f);
  EXPECT_FLOAT_EQ(leader->position.y, 60.0f);
}

TEST_F(PathEnemyTest, AnInactiveLeaderMakesItsShownFollowersInactive) {
  std::vector<PathEnemy*> followers;
  PathEnemy* leader = lineOf(2, followers);
  // A hidden follower is passed over when the leader hands its inactive state on.
  followers[1]->bHidden = 1;
  peers.onServer([&] { leader->setInactive(true); });
  peers.deliver();
  EXPECT_TRUE(peers.clientCopy(leader)->bInactive);
  EXPECT_TRUE(followers[0]->bInactive);
  EXPECT_TRUE(peers.clientCopy(followers[0])->bInactive);
  EXPECT_FALSE(followers[1]->bInactive);
}

// Shared by the carriers, which hold cargo and release it as followers. One player is enough, as
// these tests check a single score.
class CarrierTest : public PathEnemyTest {
public:
  CarrierTest() : PathEnemyTest(1) {}
  // Loads one object at a time, so the order of the returned list is the order in which the cargo
  // is released.
  template <class C>
  std::vector<PathEnemy*> load(C* carrier, int count) {
    std::vector<PathEnemy*> cargo;
    for (int i = 0; i < count; i++) {
      cargo.push_back(newFollower());
      peers.onServer([&] { carrier->addCargo(cargo.back()); });
      peers.deliver();
    }
    return cargo;
  }
  // Returns the children in list order, so that comparisons cover the order of release as well as
  // the number.
  static std::vector<QovBase*> children(QovBase* node) {
    std::vector<QovBase*> out;
    for (BasicLink* c = node->firstChild; c; c = c->next) out.push_back(QovBase::fromLink(c));
    return out;
  }
};

TEST_F(CarrierTest, AnEmitterReleasesCargoInOrderOnItsSchedule) {
  auto* emitter = peers.spawn<TimedEmitter>([](TimedEmitter* e) { e->construct(0.0, 0.5, 0.5); });
  auto cargo = load(emitter, 3);
  for (PathEnemy* c : cargo) {
    EXPECT_TRUE(c->bInactive);
    EXPECT_TRUE(peers.clientCopy(c)->bInactive);
  }
  peers.step(0.125);  // first delay 0: the first object flies at once
  EXPECT_EQ(children(emitter), std::vector<QovBase*>{cargo[0]});
  EXPECT_FALSE(cargo[0]->bInactive);
  EXPECT_EQ(cargo[0]->motionController->relativeTo.get(), emitter);
  EXPECT_EQ(peers.clientCopy(cargo[0])->parent, peers.clientCopy(emitter));
  // Steps of 0.125 s are exact in binary, so the timer adds up without rounding. The first release
  // is at 0.125 s; at 0.5 s there is still one follower, at 0.625 s the second flies and by 1.125
  // s the third.
  peers.run(0.375, 0.125);
  EXPECT_EQ(children(emitter).size(), 1u);
  peers.step(0.125);  // the interval of 0.5 s has run out
  EXPECT_EQ(children(emitter).size(), 2u);
  peers.run(0.5, 0.125);
  EXPECT_EQ(children(emitter), (std::vector<QovBase*>{cargo[0], cargo[1], cargo[2]}));
  int32_t emitterUID = emitter->objectUID;
  for (PathEnemy* c : cargo) kill(c);
  // The dead followers leave in the first step, and the emitter, now without followers and cargo,
  // goes in the second.
  peers.step(0.1);
  peers.step(0.1);
  EXPECT_TRUE(peers.gone(emitterUID));
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(CarrierTest, AnEmitterWithoutIntervalsReleasesEverythingAtOnce) {
  auto* emitter = peers.spawn<TimedEmitter>([](TimedEmitter* e) { e->construct(0.0, 0.0, 0.0); });
  auto cargo = load(emitter, 4);
  // With a delay and intervals of zero, a single step empties the cargo instead of releasing one
  // object per frame.
  peers.step(0.1);
  EXPECT_EQ(children(emitter), (std::vector<QovBase*>{cargo[0], cargo[1], cargo[2], cargo[3]}));
  EXPECT_EQ(EnemyPeers::countChildren(emitter->cargo), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.clientCopy(emitter)), 4);
  // Shot in release order: the emitter keeps the bonus.
  for (PathEnemy* c : cargo) kill(c);
  peers.step(0.1);
  peers.step(0.1);
  // Four followers shot in order at 500 each.
  EXPECT_EQ(peers.server.players[0]->score, 2000);
}

TEST_F(CarrierTest, AGroupLeaderRefillsItsFollowersFromTheCargo) {
  // The argument is the number of followers kept flying; the other seven stay in the cargo until a
  // place is free.
  auto* leader = peers.spawn<EnemyGroupLeader>([](EnemyGroupLeader* e) { e->construct(3); });
  auto cargo = load(leader, 10);
  peers.step(0.1);
  EXPECT_EQ(children(leader), (std::vector<QovBase*>{cargo[0], cargo[1], cargo[2]}));
  kill(cargo[0]);
  // Two steps cover the dead follower leaving and the next cargo object taking its place at the
  // end of the line.
  peers.step(0.1);
  peers.step(0.1);
  EXPECT_EQ(children(leader), (std::vector<QovBase*>{cargo[1], cargo[2], cargo[3]}));
  EXPECT_EQ(EnemyPeers::countChildren(peers.clientCopy(leader)), 3);
  int32_t leaderUID = leader->objectUID;
  // One step per kill is enough here: with three in flight, the next target has already been
  // released.
  for (int i = 1; i < 10; i++) {
    kill(cargo[i]);
    peers.step(0.1);
  }
  peers.step(0.1);
  EXPECT_TRUE(peers.gone(leaderUID));
  // Ten kills in order, but a group leader gives no bonus.
  EXPECT_EQ(peers.server.players[0]->score, 0);
}

TEST_F(CarrierTest, ARoamingEnemyCurvesFromWhereItIsToPointsOfItsRectangle) {
  crtSrand(99);
  auto* roamer = peers.spawn<RoamingEnemy>([](RoamingEnemy* e) {
    // The last four numbers are the rectangle, x from 100 to 700 and y from 50 to 300, within
    // which every curve must end.
    e->construct(400.0f, false, 100.0f, 100.0f, 700.0f, 50.0f, 300.0f);
  });
  auto cargo = newFollower();
  // The roamer needs a follower to stay alive during the run; killing it at the end is what
  // removes the roamer.
  peers.onServer([&] { roamer->attachFollower(cargo); });
  peers.deliver();
  int curves = 0;
  // A step's progress only grows, so a progress that falls (or the first one) is a new curve.
  float lastProgress = -1.0f;
  // Ends after eight curves, or after 600 frames (30 s) if the roamer makes fewer.
  for (int frame = 0; frame < 600 && curves < 8; frame++) {
    peers.step(0.05);
    Mover* current = roamer->motionController->firstMover();
    if (!current) continue;
    const bool bNewCurve = current->progress < lastProgress || lastProgress < 0.0f;
    lastProgress = current->progress;
    if (!bNewCurve) continue;
    // A new curve, made after this frame's move: it leaves from where the roamer is shown,
    // along its heading (as closely as the path's sampled direction tells), and ends inside the
    // rectangle.
    curves++;
    // The cast relies on the roamer queueing nothing but path movers.
    auto* path = static_cast<MoverPath*>(current);
    EXPECT_FLOAT_EQ(path->progress, 0.0f);
    Vec3 start, end;
    float startHeading = 0.0f;
    path->path.evaluateNormalized(start, 0.0f, &startHeading);
    path->path.evaluateNormalized(end, 1.0f, nullptr);
    EXPECT_LT(start.distance(roamer->motionController->outputPosition), 1e-3f);
    // The first curve is skipped because the roamer has not travelled yet and has no earlier
    // heading to continue.
    if (curves > 1) {
      // The remainder folds the difference into the range from -pi to pi, so headings a full turn
      // apart count as equal.
      EXPECT_NEAR(std::remainder(startHeading - roamer->motionController->outputRotation, 6.2831855f), 0.0f, 0.05f);
    }
    EXPECT_GE(end.x, 100.0f);
    EXPECT_LE(end.x, 700.0f);
    EXPECT_GE(end.y, 50.0f);
    EXPECT_LE(end.y, 300.0f);
  }
  // Guards against a loop that saw too few curves, in which case the checks inside it would prove
  // little.
  EXPECT_GE(curves, 3);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
  // Without its follower it goes in the next authority tick.
  int32_t roamerUID = roamer->objectUID;
  kill(cargo);
  peers.step(0.05);
  peers.step(0.05);
  EXPECT_TRUE(peers.gone(roamerUID));
}

}  // namespace
