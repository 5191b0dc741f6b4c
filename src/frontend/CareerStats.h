#pragma once
// A block of career counters: the profile's whole career, and the game controller's blocks for
// the current wave, star system and mission.
//
// Stored form, 5,288 bytes (offsets relative to the block; each counter in a 264-byte counter
// slot, see RecordStream):
//      0  score, 264 scoreBillions, 528 missionsFlown, 792 missionsCompleted, 1056 wavesFlown
//   1320  playTime (IEEE 754 double)
//   1328  shotsFired ... 5024 largestMultikill: counters 6 to 20 at 1328 + 264 (n - 6)
#include <cstdint>

class RecordStream;

class CareerStats {
public:
  static constexpr int COUNTER_COUNT = 20;
  static constexpr int STORED_SIZE = 5288;
  static constexpr int32_t BILLION = 1000000000;

  CareerStats();
  void reset();
  // Adds a finished mission's counters into this block: the score carries into scoreBillions,
  // enemyHealthSpawned and damageDealt are halved together past a billion, largestMultikill is
  // the larger of the two. Sums saturate instead of overflowing.
  void add(const CareerStats& other);
  void serialize(RecordStream& stream);

  // Counter n (1 to 20, as the career upload numbers them); fatal outside that range.
  int32_t& counter(int n);
  int32_t counter(int n) const { return const_cast<CareerStats*>(this)->counter(n); }

  int32_t score;
  int32_t scoreBillions;
  int32_t missionsFlown;
  int32_t missionsCompleted;
  int32_t wavesFlown;
  double playTime;
  int32_t shotsFired;
  int32_t shotsImpacted;
  int32_t missilesUsed;
  int32_t livesLost;
  int32_t powerupsSpawned;
  int32_t powerupsCollected;
  int32_t foodSpawned;
  int32_t foodCollected;
  int32_t coinsSpawned;
  int32_t coinsCollected;
  int32_t enemiesSpawned;
  int32_t enemiesKilled;
  int32_t enemyHealthSpawned;
  int32_t damageDealt;
  int32_t largestMultikill;
};
