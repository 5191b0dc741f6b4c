#pragma once
// The wave switch: fills the waves that the game flow hands to createWave (waves 0..7 of the
// ordinary planets) from the planet's grid waves, the asteroid wave and the table of builders
// by wave number.
#include <cstdint>

#include "game/EnemyWaves.h"

class TimedEmitter;

class WaveSwitch : public EnemyWaves {
public:
  using EnemyWaves::EnemyWaves;

  // The wave number that is closed for renovation: three lines and nothing spawned.
  static constexpr int32_t CLOSED_WAVE = 16;

  void createWave(TimedEmitter* waveEmitter);
  // Whether the builder table has a row for the wave number.
  static bool hasTableRow(int32_t totalWave);

private:
  void createTableWave(TimedEmitter* waveEmitter);
  void createAsteroidWave(TimedEmitter* waveEmitter);
};
