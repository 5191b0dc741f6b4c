// The wave switch: which waves the builder table covers, what each kind of wave brings (grid
// waves, table waves, the closed wave), and that the difficulty changes no count.
#include <gtest/gtest.h>

#include "enemies/Didozid.h"
#include "enemies/TimedEmitter.h"
#include "game/WaveSwitch.h"
#include "support/WaveFixture.h"

namespace {

class WaveSwitchTest : public WaveFixture {
protected:
  // Builds the wave at that place on the server; returns the number of didozids it made.
  size_t buildWave(int planet, int wave) {
    setGame(planet, wave, 10 * (planet - 1) + wave + 1);
    const size_t before = enemiesOf(server.role, &Didozid::classRecord).size();
    onServer([](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      WaveSwitch(gc, spawner).createWave(emitter);
    });
    return enemiesOf(server.role, &Didozid::classRecord).size() - before;
  }
};

TEST_F(WaveSwitchTest, EveryTableWaveOfTheOrdinaryPlanetsHasARow) {
  for (int planet = 1; planet <= 12; planet++) {
    if (planet == 5 || planet == 10) continue;  // comet and asteroid planets
    for (int wave : {1, 2, 4, 7})
      EXPECT_TRUE(WaveSwitch::hasTableRow(10 * (planet - 1) + wave + 1)) << planet << "/" << wave;
  }
  for (int number : {0, 1, 4, 6, 9, 10, 16, 120}) EXPECT_FALSE(WaveSwitch::hasTableRow(number)) << number;
}

TEST_F(WaveSwitchTest, EachWaveBringsItsGroups) {
  struct Case {
    int planet, wave;
    size_t didozids;
  };
  const Case cases[] = {
      {1, 0, 32},  // classic invasion: the full grid
      {1, 3, 64},  // double wave: 4 rows x 2 groups x 8
      {1, 6, 96},  // treble wave: 8 columns x 3 groups x 4
      {1, 1, 64},  // number 2: acrobatics, 4 groups of 16
      {1, 7, 60},  // number 8: carousel of rings of 8 and 12, 3 groups each
      {4, 1, 30},  // number 32: thirty terminators
      {4, 2, 60},  // number 33: ten squads of six
      {4, 4, 80},  // number 35: two acrobatics of 4 groups x 10
      {3, 7, 90},  // number 28: ten square dances of 3 x 3
      {2, 5, 0},   // number 16: closed for renovation
  };
  for (const Case& c : cases) EXPECT_EQ(buildWave(c.planet, c.wave), c.didozids) << c.planet << "/" << c.wave;
}

TEST_F(WaveSwitchTest, TheDifficultyChangesNoCount) {
  for (Peer* p : {&server, &client}) p->gc->difficulty = 0;
  const size_t easy = buildWave(3, 4);  // number 25: egg-ship fly-by
  const size_t easyAll = enemiesOf(server.role).size();
  for (Peer* p : {&server, &client}) p->gc->difficulty = 2;
  const size_t hard = buildWave(3, 4);
  EXPECT_EQ(easy, hard);
  EXPECT_EQ(enemiesOf(server.role).size(), 2 * easyAll);
}

}  // namespace
