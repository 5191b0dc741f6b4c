/*
 * Accumulates career counters and moves them through a record stream. Resetting, adding and
 * storing all reach the fields by number through counter(), so the order of its table decides
 * which field each loop touches.
 */
#include "frontend/CareerStats.h"

#include <algorithm>
#include <cstdint>

#include "engine/ErrorManager.h"
#include "frontend/RecordStream.h"

namespace {
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void addInto(int32_t& target, int32_t value) { target = saturate(int64_t(target) + value); }
}  // namespace

CareerStats::CareerStats() { reset(); }

void CareerStats::reset() {
  for (int n = 1; n <= COUNTER_COUNT; n++) counter(n) = 0;
  playTime = 0.0;
}

int32_t& CareerStats::counter(int n) {
  // Reordering this table changes the stored layout and the range that add() sums.
  int32_t* const counters[COUNTER_COUNT] = {
      &score,           &scoreBillions,     &missionsFlown,  &missionsCompleted, &wavesFlown,
      &shotsFired,      &shotsImpacted,     &missilesUsed,   &livesLost,         &powerupsSpawned,
      &powerupsCollected, &foodSpawned,     &foodCollected,  &coinsSpawned,      &coinsCollected,
      &enemiesSpawned,  &enemiesKilled,     &enemyHealthSpawned, &damageDealt,   &largestMultikill};
  QOV_ASSERT(n >= 1 && n <= COUNTER_COUNT);
  return *counters[n - 1];
}

void CareerStats::add(const CareerStats& other) {
  // The score is kept in 64 bits while it carries, so a stored value past a billion (an older
  // or damaged record) still ends below it.
  int64_t total = int64_t(score) + other.score;
  int64_t billions = int64_t(scoreBillions) + other.scoreBillions;
  // Exactly a billion stays in score: 999,999,999 + 2 leaves 1 and carries one, while 999,999,999
  // + 1 carries nothing.
  while (total > BILLION) {
    total -= BILLION;
    billions++;
  }
  score = saturate(total);
  scoreBillions = saturate(billions);

  // Counters 1 and 2 were carried above, and 20 is a maximum, not a sum.
  for (int n = 3; n <= 19; n++) addInto(counter(n), other.counter(n));
  playTime += other.playTime;

  // Halving both keeps the ratio of damage to health, apart from rounding.
  if (enemyHealthSpawned > BILLION) {
    enemyHealthSpawned /= 2;
    damageDealt /= 2;
  }
  largestMultikill = std::max(largestMultikill, other.largestMultikill);
}

void CareerStats::serialize(RecordStream& stream) {
  for (int n = 1; n <= 5; n++) stream.doCounter(counter(n));
  // The play time sits between counters 5 and 6 in the stored form, at 5 * 264 = 1320.
  stream.doDouble(playTime);
  for (int n = 6; n <= COUNTER_COUNT; n++) stream.doCounter(counter(n));
}
