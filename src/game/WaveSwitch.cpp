/*
 * Fills a wave's emitter in two steps: the controller's wave picks the kind of wave, and for table
 * waves totalWave then picks the row. A row holds a function that calls the builder and adds the
 * returned groups to the emitter as cargo. Boss and asteroid waves do not consult the table.
 */
#include "game/WaveSwitch.h"

#include <iterator>

#include "enemies/EnemyGroupLeader.h"
#include "enemies/PathEnemy.h"
#include "enemies/TimedEmitter.h"
#include "game/BossWaves.h"
#include "game/GameController.h"
#include "language/TextKeys.h"

namespace {

// One row per wave number: the builder calls whose groups go into the wave's emitter.
struct WaveRow {
  int32_t number;
  void (*build)(WaveSwitch& b, TimedEmitter* e);
};

// The call sits inside a lambda, so its groups are made when the row is used, not when the table
// is set up. The lambda captures nothing, which lets it convert to the plain function pointer in
// WaveRow.
#define ROW(n, call) {n, [](WaveSwitch& b, TimedEmitter* e) { e->addCargo(b.call); }}
// Two groups for one wave, added to the same emitter in the order written.
#define ROW2(n, call1, call2)                      \
  {n, [](WaveSwitch& b, TimedEmitter* e) {         \
     e->addCargo(b.call1);                         \
     e->addCargo(b.call2);                         \
   }}

// Numbers must stay unique, as the search stops at the first match; their order does not matter.
// createWave reaches a row only while the controller's wave is 1, 2, 4 or 7, so a row for a
// totalWave that comes with another value would not be used.
const WaveRow WAVE_TABLE[] = {
    ROW(2, createAcrobatics(16, 250.0f, false, false)),
    ROW(3, createBalloon(20, 1.5f, 50.0f, 75.0f, 3, 4)),
    ROW(5, createMissileRain(12, 0.5f, 250.0f)),
    ROW(8, createGreatBall(2, 3)),
    ROW(12, createHarmonics(1)),
    ROW(13, createGeometry(10, 3, 100.0f)),
    ROW(15, createEggDrones(12, 1.0f, 3.0f, 100.0f, 0.5f, 3.0f, 3.0f)),
    ROW(18, createSurrounded(12, 250.0f)),
    ROW(22, createHuddle(10, 3, 5, 50.0f)),
    ROW(23, createSaucers(20, 0.25f, 2.5f, 100.0f, 300.0f)),
    ROW(25, createEggshipFlyby(18, 2.0f, 150.0f, true)),
    ROW(28, createSquareDancing(10, 3, 100.0f, 3, 3)),
    ROW(32, createTerminators(30, 4)),
    ROW(33, createReinforcements(10, 50.0f)),
    ROW2(35, createAcrobatics(10, 250.0f, false, false), createAcrobatics(10, 250.0f, true, true)),
    ROW(38, createHuddle(11, 3, 6, 65.0f)),
    ROW(52, createGreatBall(3, 2)),
    ROW(53, createEggshipsIn(25, 1.0f, 3.0f, 100.0f, 200.0f)),
    ROW(55, createBalloon(30, 1.0f, 50.0f, 100.0f, 0, 3)),
    ROW(58, createSquareDancing(10, 3, 125.0f, 4, 3)),
    ROW(62, createDidozidWave(25, 1.0f, 75.0f, 7.853982f)),
    ROW(63, createHuddle(12, 3, 7, 80.0f)),
    ROW(65, createTerminators(45, 6)),
    ROW(68, createReinforcements(12, 100.0f)),
    ROW(72, createEggDronePairs(20, 1.0f, 3.0f, 150.0f, 0.5f, 3.0f, 3.0f)),
    ROW(73, createMissileStrike(16, 0.25f, 300.0f)),
    ROW(75, createSurrounded(20, 400.0f)),
    ROW(78, createSaucers(35, 0.25f, 2.5f, 100.0f, 300.0f)),
    ROW(82, createHarmonics(2)),
    ROW(83, createReinforcements(15, 125.0f)),
    ROW(85, createEggshipFlyby(24, 1.5f, 200.0f, false)),
    ROW(88, createDidozidWave(40, 0.75f, 100.0f, 6.2831855f)),
    ROW(102, createSquareDancing(10, 3, 150.0f, 6, 2)),
    ROW(103, createGeometry(12, 5, 100.0f)),
    ROW(105, createGreatBall(4, 1)),
    ROW(108, createBalloon(50, 0.75f, 50.0f, 150.0f, 0, 1)),
    ROW(112, createSaucers(40, 0.25f, 2.5f, 100.0f, 300.0f)),
    ROW(113, createTerminators(60, 8)),
    ROW2(115, createAcrobatics(14, 250.0f, false, false), createAcrobatics(14, 250.0f, true, false)),
    ROW(118, createSquareDancing(10, 3, 150.0f, 4, 5)),
};

#undef ROW
#undef ROW2

const WaveRow* findRow(int32_t number) {
  for (const WaveRow& row : WAVE_TABLE)
    if (row.number == number) return &row;
  return nullptr;
}

}  // namespace

bool WaveSwitch::hasTableRow(int32_t totalWave) { return findRow(totalWave) != nullptr; }

void WaveSwitch::createWave(TimedEmitter* waveEmitter) {
  switch (gc->wave) {
    case 0:
    case 3:
    case 6:
      // A temporary builder on the same controller and spawner fills the wave; it lives for this
      // statement alone.
      BossWaves(gc, spawn).createClassic(waveEmitter);
      break;
    case 5:
      createAsteroidWave(waveEmitter);
      break;
    case 1:
    case 2:
    case 4:
    case 7:
      createTableWave(waveEmitter);
      break;
    // Other values leave the emitter as it was.
    default:
      break;
  }
}

void WaveSwitch::createTableWave(TimedEmitter* waveEmitter) {
  // A number without a row, such as 42, adds no cargo and shows no message.
  if (const WaveRow* row = findRow(gc->totalWave)) row->build(*this, waveEmitter);
}

void WaveSwitch::createAsteroidWave(TimedEmitter* waveEmitter) {
  if (gc->totalWave == CLOSED_WAVE) {
    message(1, TextId::WAVECLOSEDA);
    message(2, TextId::WAVECLOSED);
    message(3, TextId::WAVECLOSEDB);
    // Leaving here keeps the asteroid shower below out of the emitter.
    return;
  }
  message(2, TextId::WAVEASTEROIDS);
  if (gc->planet == 1)
    message(3, TextId::WAVEASTEROIDSB);
  else
    message(1, 0, waveNumberText());
  addAsteroidShowerByPlanet(waveEmitter);
}
