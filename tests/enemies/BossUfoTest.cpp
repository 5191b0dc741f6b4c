// The UFO boss and its armed variants: turret mounts, entry curve, volleys, death.
#include "enemies/BossUfo.h"

#include <memory>
#include <optional>
#include <vector>

#include "enemies/BossFixture.h"
#include "frontend/CareerStats.h"
#include "enemies/BossUfoArmed1.h"
#include "enemies/BossUfoArmed4.h"
#include "enemies/BossUfoArmed2.h"
#include "enemies/BossUfoArmed3.h"
#include "enemies/Egg.h"
#include "game/PlayerObject.h"
#include "net/ServerScope.h"
#include "support/FatalMessage.h"
#include "weapons/TaperBeamRed.h"
#include "weapons/ThickLaser.h"
#include "enemies/LaserGun.h"
#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "engine/BezierSegment.h"

namespace {

class BossUfoTest : public BossFixture {
public:
  std::vector<Skin*> emptyFrames;
  template <class T>
  T* spawnUfo() {
    return peers.spawn<T>([](T* u) { u->construct(); });
  }
  static int turrets(BossUfo* ufo) {
    int n = 0;
    for (BasicLinkIterator it(ufo); !it.bEnd; it.next())
      if (QovBase::fromLink(it.current)->getClass()->isDerivedFrom(&LaserGun::classRecord)) n++;
    return n;
  }
};

TEST_F(BossUfoTest, VariantsMountTheirTurretsHealthAndPoints) {
  struct Case {
    std::function<BossUfo*()> spawn;
    int turrets;
    int32_t health, points;
  } cases[] = {{[&] { return spawnUfo<BossUfoArmed1>(); }, 3, 20000, 25000},
               {[&] { return spawnUfo<BossUfoArmed4>(); }, 6, 180000, 500000}};
  for (const Case& c : cases) {
    BossUfo* ufo = c.spawn();
    SCOPED_TRACE(ufo->getClass()->name);
    EXPECT_EQ(turrets(ufo), c.turrets);
    EXPECT_EQ(turrets(peers.clientCopy(ufo)), c.turrets);
    for (int link = 1; link <= c.turrets; link++) {
      ASSERT_NE(ufo->turret(link), nullptr);
      EXPECT_EQ(peers.clientCopy(ufo)->turret(link), peers.clientCopy(ufo->turret(link)));
    }
    EXPECT_EQ(ufo->health, c.health);
    EXPECT_EQ(ufo->points, c.points);
    EXPECT_EQ(ufo->weakMask, 0x1Cu);
  }
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(BossUfoTest, TheEntryCurveAlwaysBendsThroughThreeTenthsOfTheHeight) {
  for (uint32_t seed : {1u, 7u, 99u}) {
    seedBoth(seed);
    BossUfo* ufo = spawnUfo<BossUfoArmed1>();
    peers.run(1.05);
    ASSERT_EQ(ufo->state, BossUfo::FLY);
    auto* path = static_cast<MoverPath*>(ufo->motionController->firstMover());
    ASSERT_NE(path, nullptr);
    // The first segment ends at the middle point.
    auto* first = static_cast<BezierSegment*>(QovBase::fromLink(path->path.segments.firstChild));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->p1.y, 0.3f * 600.0f, 0.5f) << "seed " << seed;
  }
}

TEST_F(BossUfoTest, VolleysFireAfterTheFlightAndDeathClearsTheShots) {
  BossUfo* ufo = spawnUfo<BossUfoArmed1>();
  // 1 s wait, a 4 s flight, 1 s of aiming, then the first volley (two lasers and a beam).
  peers.run(5.9);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  peers.run(0.2);
  EXPECT_EQ(ufo->volleyCount, 1);
  EXPECT_GE(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 3);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots),
            EnemyPeers::countChildren(peers.server.gc->layerEnemyShots));
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  EXPECT_EQ(peers.hit(ufo->turret(1), shot, 1000), 0);
  EXPECT_EQ(ufo->health, 20000);
  peers.hit(ufo, shot, 1000000);
  EXPECT_EQ(peers.server.players[0]->score, 25000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 0);
}

// A saucer boss is an enemy of the wave's tally: spawned on set-up, killed at its death, on the
// server's record (the kill ratio and the all-killed bonus read it).
TEST_F(BossUfoTest, SaucerBossesCountAsSpawnedAndKilled) {
  CareerStats& stats = peers.server.gc->waveStats;
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  for (auto spawn : {std::function<BossUfo*()>([&] { return spawnUfo<BossUfoArmed1>(); }),
                     std::function<BossUfo*()>([&] { return spawnUfo<BossUfoArmed4>(); })}) {
    const int spawned = stats.enemiesSpawned, killed = stats.enemiesKilled;
    BossUfo* ufo = spawn();
    SCOPED_TRACE(ufo->getClass()->name);
    // The saucer and each of its turrets (which count as enemies of their own).
    EXPECT_EQ(stats.enemiesSpawned, spawned + 1 + turrets(ufo));
    EXPECT_EQ(stats.enemiesKilled, killed);
    peers.hit(ufo, shot, 10000000);
    ASSERT_TRUE(ufo->bDead);
    EXPECT_EQ(stats.enemiesKilled, killed + 1);
  }
}

// One armed variant's schedule: per volley number, where each link aims after aimTurrets
// (nullopt: keeps its aim) and which shots fireTurrets leaves.
struct VolleyPlan {
  std::vector<std::optional<Vec3>> aims;  // by link, 1 first
  int thick, beams, eggsLeft, eggsRight;  // eggs by the side of the saucer they leave from
  bool bBolts;
  int slowLink = 0;  // the link aimed at a quarter of the rate (0: none)
};
struct VariantPlan {
  std::function<BossUfo*(BossUfoTest&)> spawn;
  std::vector<VolleyPlan> volleys;  // volleyCount 0, 1, 2, ...
};

TEST_F(BossUfoTest, ArmedVariantsAimAndFireTheirVolleySchedules) {
  // The ship straight below the saucer's entry point.
  auto ship = std::make_unique<PlayerObject>();
  ship->Renderable::setPosition(0.0f, -250.0f, 0.0f);
  peers.server.players[0]->ship.set(ship.get());
  const Vec3 S(0.0f, -250.0f, 0.0f), L(-320.0f, -300.0f, 0.0f), R(320.0f, -300.0f, 0.0f);
  const std::nullopt_t K = std::nullopt;
  auto fan = [&](int v) {
    std::vector<std::optional<Vec3>> aims;
    for (float dx : {-100.0f, -50.0f, 50.0f, 100.0f}) aims.push_back(S + Vec3(static_cast<float>(v) * dx, 0.0f, 0.0f));
    return aims;
  };
  const VariantPlan plans[] = {
      // 1: C (beam) sweeps left then right and fires on volleys 0 and 2; A and B (thick lasers)
      // aim at the ship and fire every volley.
      {[](BossUfoTest& t) -> BossUfo* { return t.spawnUfo<BossUfoArmed1>(); },
       {{{L, S, S}, 2, 1, 0, 0, false}, {{R, S, S}, 2, 0, 0, 0, false, 1}, {{K, S, S}, 2, 1, 0, 0, false}}},
      // 2: four egg throwers in a fan that widens by volley, all firing every volley.
      {[](BossUfoTest& t) -> BossUfo* { return t.spawnUfo<BossUfoArmed2>(); },
       {{fan(0), 0, 0, 2, 2, false}, {fan(1), 0, 0, 2, 2, false}, {fan(2), 0, 0, 2, 2, false}}},
      // 3: E (beam) aims at the ship on volley 0 and fires on volley 1; four bolt guns every volley.
      {[](BossUfoTest& t) -> BossUfo* { return t.spawnUfo<BossUfoArmed3>(); },
       {{{S, S, S, S, S}, 0, 0, 0, 0, true}, {{K, S, S, S, S}, 0, 1, 0, 0, true},
        {{K, S, S, S, S}, 0, 0, 0, 0, true}}},
      // 4: on volley 0 the beams E and F sweep the edges and fire with the thick lasers C and D;
      // the egg throwers A and B alternate, A on even volleys.
      {[](BossUfoTest& t) -> BossUfo* { return t.spawnUfo<BossUfoArmed4>(); },
       {{{L, S, S, S, S, R}, 2, 2, 1, 0, false}, {{K, K, S, S, K, K}, 0, 0, 0, 1, false},
        {{K, K, S, S, K, K}, 0, 0, 1, 0, false}}},
  };
  for (const VariantPlan& plan : plans) {
    BossUfo* ufo = plan.spawn(*this);
    SCOPED_TRACE(ufo->getClass()->name);
    peers.step(1.0 / 60.0);
    QovBase* shots = peers.server.gc->layerEnemyShots;
    for (size_t v = 0; v < plan.volleys.size(); v++) {
      SCOPED_TRACE(testing::Message() << "volley " << v);
      const VolleyPlan& want = plan.volleys[v];
      // A far-off aim on every link first, so a link that keeps its aim shows it.
      const Vec3 far(999.0f, 999.0f, 0.0f);
      ASSERT_EQ(turrets(ufo), static_cast<int>(want.aims.size()));
      for (int link = 1; link <= turrets(ufo); link++) ufo->turret(link)->aimTarget = far;
      peers.onServer([&] {
        ServerScope scope;
        ufo->volleyCount = static_cast<int32_t>(v);
        ufo->aimTurrets(2.0f);
      });
      for (int link = 1; link <= turrets(ufo); link++) {
        const Vec3 aim = ufo->turret(link)->aimTarget;
        const Vec3 expected = want.aims[link - 1].value_or(far);
        EXPECT_NEAR(aim.x, expected.x, 1e-3f) << "link " << link;
        EXPECT_NEAR(aim.y, expected.y, 1e-3f) << "link " << link;
        if (want.aims[link - 1]) {
          EXPECT_FLOAT_EQ(ufo->turret(link)->headAngle.speed, link == want.slowLink ? 0.5f : 2.0f) << "link " << link;
        }
      }
      peers.onServer([&] { shots->rpc_destroyChildren(); });
      peers.deliver();
      peers.onServer([&] {
        ServerScope scope;
        ufo->fireTurrets();
      });
      peers.deliver();
      int thick = 0, beams = 0, eggsLeft = 0, eggsRight = 0, others = 0;
      for (BasicLinkIterator it(shots); !it.bEnd; it.next()) {
        QovBase* shot = QovBase::fromLink(it.current);
        const RuntimeClass* kind = shot->getClass();
        if (kind->isDerivedFrom(&ThickLaser::classRecord)) thick++;
        else if (kind->isDerivedFrom(&TaperBeamRed::classRecord)) beams++;
        else if (kind->isDerivedFrom(&Egg::classRecord)) (static_cast<Egg*>(shot)->position.x < ufo->position.x ? eggsLeft : eggsRight)++;
        else others++;
      }
      EXPECT_EQ(thick, want.thick);
      EXPECT_EQ(beams, want.beams);
      EXPECT_EQ(eggsLeft, want.eggsLeft);
      EXPECT_EQ(eggsRight, want.eggsRight);
      EXPECT_EQ(others > 0, want.bBolts) << others << " other shots";
      EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), EnemyPeers::countChildren(shots));
    }
    peers.onServer([&] { shots->rpc_destroyChildren(); });
    peers.hit(ufo, peers.shotOwnedBy(peers.server.players[0]), 10000000);
  }
  peers.server.players[0]->ship.set(nullptr);
}

// The saucer's frames come from the "bossUfo" texture; one without frames is the program's own
// fault, reported through the fatal path rather than an escaping exception.
TEST_F(BossUfoTest, ATextureWithoutFramesIsFatal) {
  BossUfo* ufo = spawnUfo<BossUfoArmed1>();
  BossUfo* copy = peers.clientCopy(ufo);
  ASSERT_NE(copy, nullptr);
  copy->bodyFrames->frames.swap(emptyFrames);
  const std::string message = fatalMessage([&] { peers.as(peers.client.role, [&] { copy->tick(0.0, 1.0 / 60.0); }); });
  copy->bodyFrames->frames.swap(emptyFrames);
  EXPECT_NE(message.find("bossUfo"), std::string::npos) << message;
  EXPECT_NE(message.find("BossUfo::tick"), std::string::npos) << message;
}

}  // namespace
