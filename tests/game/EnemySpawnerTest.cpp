// The spawn recipe: the stand-in for a kind that is not known (one WARNING, a didozid on the same
// course), and a server and a client building the same waves of the real classes with the same
// UIDs, classes, places and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/Didozid.h"
#include "enemies/MoverLine.h"
#include "enemies/TimedEmitter.h"
#include "game/BossWaves.h"
#include "game/WaveSwitch.h"
#include "support/FatalMessage.h"
#include "support/WaveFixture.h"

namespace {

class EnemySpawnerTest : public WaveFixture {};

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(EnemySpawnerTest, AMissingKindBecomesADidozidOnTheSameCourseWithOneWarning) {
  std::vector<Enemy*> made = newOnServer(&Enemy::classRecord, [](GameController*, EnemySpawner& s) {
    for (int i = 0; i < 3; i++) s.standIn("NoSuchEnemy", Vec3(-450.0f, 100.0f, 0.0f), 200.0f, 0.0f);
    s.standIn("OtherEnemy", Vec3(10.0f, 20.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_EQ(s.missingKinds().size(), 2u);
  });
  ASSERT_EQ(made.size(), 4u);
  for (Enemy* e : made) EXPECT_TRUE(e->getClass()->isDerivedFrom(&Didozid::classRecord));
  // A moving stand-in flies its heading until it is well out of the view and is removed then.
  Enemy* mover = made[0];
  EXPECT_NEAR(mover->motionController->statePosition.x, -450.0f, 1e-3f);
  EXPECT_TRUE(mover->motionController->bDieWhenDone);
  auto* line = static_cast<MoverLine*>(static_cast<QovBase*>(mover->motionController->firstChild));
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->target.y, 100.0f, 1e-3f);
  EXPECT_GT(line->target.x, 1.3f * 400.0f);
  EXPECT_FLOAT_EQ(line->speed, 200.0f);
  // A standing one keeps its place.
  EXPECT_EQ(made[3]->motionController->firstChild, nullptr);
  const std::string log = graphics->t.logText();
  EXPECT_EQ(countOf(log, "WARNING: enemy class NoSuchEnemy"), 1u) << log;
  EXPECT_EQ(countOf(log, "WARNING: enemy class OtherEnemy"), 1u) << log;
}

// Appends "<mark>x,y" in hundredths.
void appendSpawnPoint(std::string& s, char mark, const Vec3& p) {
  s += mark;
  s += std::to_string(std::lround(p.x * 100));
  s += ',';
  s += std::to_string(std::lround(p.y * 100));
}

// What a role holds of one enemy: class, place, and each path's ends.
std::string describe(Enemy* e) {
  std::string s = std::to_string(e->objectUID) + ":" + e->getClass()->getName();
  appendSpawnPoint(s, '@', e->motionController->statePosition);
  for (BasicLink* l = e->motionController->firstChild; l; l = l->next) {
    auto* o = static_cast<QovBase*>(l);
    if (!o->getClass()->isDerivedFrom(&MoverPath::classRecord)) continue;
    auto* path = static_cast<MoverPath*>(o);
    for (float u : {0.0f, 1.0f}) {
      Vec3 q;
      path->path.evaluateNormalized(q, u, nullptr);
      appendSpawnPoint(s, '|', q);
    }
  }
  return s;
}

TEST_F(EnemySpawnerTest, ServerAndClientBuildTheSameWaves) {
  struct Place {
    int planet, wave, totalWave;
  };
  // Grid, carousel, random squads, random shapes, square dance, boss.
  for (const Place& p : {Place{2, 0, 11}, Place{1, 7, 8}, Place{4, 2, 33}, Place{2, 2, 13}, Place{3, 7, 28},
                         Place{6, 9, 60}}) {
    setGame(p.planet, p.wave, p.totalWave);
    shared([&](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      if (gc->isLastWave())
        BossWaves(gc, spawner).createBoss(emitter);
      else
        WaveSwitch(gc, spawner).createWave(emitter);
    });
  }
  std::vector<Enemy*> onServer = enemiesOf(server.role), onClient = enemiesOf(client.role);
  ASSERT_GT(onServer.size(), 200u);
  ASSERT_EQ(onServer.size(), onClient.size());
  EXPECT_EQ(server.role->nextObjectUID, client.role->nextObjectUID);
  for (size_t i = 0; i < onServer.size(); i++) ASSERT_EQ(describe(onServer[i]), describe(onClient[i])) << i;
}

// Every wave of the game, boss waves included, is built of its real classes, alike on both peers,
// with no stand-in and no warning.
TEST_F(EnemySpawnerTest, EveryWaveOfTheGameIsBuiltOfItsRealClassesAlike) {
  for (int planet = 0; planet <= 12; planet++) {
    for (int wave = 0; wave < (planet == 0 ? 1 : 10); wave++) {
      setGame(planet, wave, planet == 0 ? 0 : 10 * (planet - 1) + wave + 1);
      shared([&](GameController* gc, EnemySpawner& spawner) {
        TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
        if (gc->isLastWave())
          BossWaves(gc, spawner).createBoss(emitter);
        else if (wave != 8 && planet != 5 && planet != 10)
          WaveSwitch(gc, spawner).createWave(emitter);
        EXPECT_TRUE(spawner.missingKinds().empty()) << "planet " << planet << " wave " << wave;
      });
    }
  }
  std::vector<Enemy*> onServer = enemiesOf(server.role), onClient = enemiesOf(client.role);
  ASSERT_EQ(onServer.size(), onClient.size());
  for (size_t i = 0; i < onServer.size(); i++) ASSERT_EQ(describe(onServer[i]), describe(onClient[i])) << i;
  const std::string log = graphics->t.logText();
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

// A boss wave that names a class the spawner does not know is the program's own mistake: fatal
// in a debug build; a released game flies a didozid in its place and says so once.
TEST_F(EnemySpawnerTest, AnUnknownBossIsFatalInADebugBuild) {
#ifndef NDEBUG
  const std::string message = fatalMessage([&] { onServer([](GameController*, EnemySpawner& s) { s.boss("NoSuchBoss", 0.0f); }); });
  EXPECT_NE(message.find("NoSuchBoss"), std::string::npos) << message;
#else
  std::vector<Enemy*> made = newOnServer(&Enemy::classRecord, [](GameController*, EnemySpawner& s) {
    s.boss("NoSuchBoss", 0.0f);
  });
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->getClass()->isDerivedFrom(&Didozid::classRecord));
  EXPECT_EQ(countOf(graphics->t.logText(), "WARNING: enemy class NoSuchBoss"), 1u);
#endif
}

}  // namespace
