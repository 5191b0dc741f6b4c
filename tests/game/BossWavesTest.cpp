// Boss and grid waves: how many bosses each planet sends into the wave emitter, nothing outside
// the planets, and the classic, double and treble waves' sizes.
#include <gtest/gtest.h>

#include "enemies/Didozid.h"
#include "enemies/TimedEmitter.h"
#include "game/BossWaves.h"
#include "support/WaveFixture.h"

namespace {

class BossWavesTest : public WaveFixture {
protected:
  // Objects handed to a fresh wave emitter by the boss wave of the planet (server side).
  size_t bossCargo(int planet) {
    setGame(planet, 9, 0);
    size_t count = 0;
    onServer([&](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      BossWaves(gc, spawner).createBoss(emitter);
      count = emitter->cargo ? emitter->cargo->countChildren() : 0;
    });
    return count;
  }
};

TEST_F(BossWavesTest, EachPlanetSendsItsBosses) {
  const size_t bosses[13] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 4, 1, 1, 1};
  for (int planet = 0; planet < 13; planet++) EXPECT_EQ(bossCargo(planet), bosses[planet]) << planet;
  EXPECT_EQ(bossCargo(13), 0u);
  EXPECT_EQ(bossCargo(-1), 0u);
}

TEST_F(BossWavesTest, GridWavesFillTheGridByWave) {
  struct Case {
    int wave;
    size_t didozids;
  };
  for (const Case& c : {Case{0, 32}, Case{3, 64}, Case{6, 96}, Case{1, 0}, Case{9, 0}}) {
    setGame(2, c.wave, 10 + c.wave + 1);
    const size_t before = enemiesOf(server.role, &Didozid::classRecord).size();
    size_t cargo = 0;
    onServer([&](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      BossWaves(gc, spawner).createClassic(emitter);
      cargo = emitter->cargo ? emitter->cargo->countChildren() : 0;
    });
    EXPECT_EQ(enemiesOf(server.role, &Didozid::classRecord).size() - before, c.didozids) << c.wave;
    EXPECT_EQ(cargo, c.didozids ? 1u : 0u) << c.wave;
  }
}

}  // namespace
