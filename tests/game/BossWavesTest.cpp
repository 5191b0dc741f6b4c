// Boss and grid waves: which bosses each planet sends into the wave emitter, nothing outside
// the planets, and the classic, double and treble waves' sizes.
#include <gtest/gtest.h>

#include <vector>

#include "enemies/BossClothes1.h"
#include "enemies/BossClothes2.h"
#include "enemies/BossClothes3.h"
#include "enemies/BossMotherHen.h"
#include "enemies/BossUfoArmed1.h"
#include "enemies/BossUfoArmed2.h"
#include "enemies/BossUfoArmed3.h"
#include "enemies/BossUfoArmed4.h"
#include "enemies/BossZidiSurface.h"
#include "enemies/Didozid.h"
#include "enemies/DidozidBoss1.h"
#include "enemies/DidozidBoss2.h"
#include "enemies/DidozidBoss3.h"
#include "enemies/SphereShip.h"
#include "enemies/TimedEmitter.h"
#include "game/BossWaves.h"
#include "support/WaveFixture.h"

namespace {

class BossWavesTest : public WaveFixture {
protected:
  // The classes of the objects handed to a fresh wave emitter by the boss wave of the planet
  // (server side), in cargo order.
  std::vector<const RuntimeClass*> bossCargo(int planet) {
    // The last argument stays 0 for every planet, so only the planet differs from one call to the
    // next.
    setGame(planet, 9, 0);
    std::vector<const RuntimeClass*> kinds;
    onServer([&](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      BossWaves(gc, spawner).createBoss(emitter);
      // This return leaves only the lambda: an emitter without a cargo list yields an empty
      // vector, just as an empty list does.
      if (!emitter->cargo) return;
      for (BasicLink* l = emitter->cargo->firstChild; l; l = l->next) kinds.push_back(QovBase::fromLink(l)->getClass());
    });
    return kinds;
  }
};

TEST_F(BossWavesTest, EachPlanetSendsItsBosses) {
  const struct {
    const RuntimeClass* kind;
    size_t count;
  } bosses[13] = {{&DidozidBoss1::classRecord, 1},  {&BossUfoArmed1::classRecord, 1}, {&BossMotherHen::classRecord, 1},
                  {&BossClothes1::classRecord, 1},  {&BossUfoArmed2::classRecord, 1}, {&SphereShip::classRecord, 1},
                  {&DidozidBoss2::classRecord, 2},  {&BossUfoArmed3::classRecord, 1}, {&BossClothes2::classRecord, 1},
                  {&DidozidBoss3::classRecord, 4},  {&BossUfoArmed4::classRecord, 1}, {&BossClothes3::classRecord, 1},
                  {&BossZidiSurface::classRecord, 1}};
  for (int planet = 0; planet < 13; planet++) {
    const std::vector<const RuntimeClass*> cargo = bossCargo(planet);
    // Comparing whole vectors checks count and exact class together: planet 9 needs four
    // DidozidBoss3 records and nothing else, and a derived class would fail because its record has
    // another address.
    EXPECT_EQ(cargo, std::vector<const RuntimeClass*>(bosses[planet].count, bosses[planet].kind)) << planet;
  }
  // 13 is the first index past the table and -1 the one below it, so both ends of the planet range
  // are covered.
  EXPECT_TRUE(bossCargo(13).empty());
  EXPECT_TRUE(bossCargo(-1).empty());
}

TEST_F(BossWavesTest, GridWavesFillTheGridByWave) {
  struct Case {
    int wave;
    size_t didozids;
  };
  // Waves 0, 3 and 6 add 32 didozids a step, 32 * (wave / 3 + 1), so wave 6 makes 96; waves 1 and
  // 9 stand for those that get no grid.
  for (const Case& c : {Case{0, 32}, Case{3, 64}, Case{6, 96}, Case{1, 0}, Case{9, 0}}) {
    setGame(2, c.wave, 10 + c.wave + 1);
    // The cases share one server, where didozids of an earlier case may still be held, so only the
    // increase is compared.
    const size_t before = enemiesOf(server.role, &Didozid::classRecord).size();
    size_t cargo = 0;
    onServer([&](GameController* gc, EnemySpawner& spawner) {
      TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
      BossWaves(gc, spawner).createClassic(emitter);
      cargo = emitter->cargo ? emitter->cargo->countChildren() : 0;
    });
    EXPECT_EQ(enemiesOf(server.role, &Didozid::classRecord).size() - before, c.didozids) << c.wave;
    // However many didozids a grid has, the emitter holds one direct child: 96 on wave 6 still
    // count as 1 here, which is why the didozids are counted through the server's role instead.
    EXPECT_EQ(cargo, c.didozids ? 1u : 0u) << c.wave;
  }
}

}  // namespace
