#pragma once
// Wave builders of didozid patterns: the carousel, the harmonics, the didozid "wave", the
// surrounding loops, the acrobatics, the reinforcements, the terminators and the geometry. Each
// shows its title, makes its enemies with their motion and returns the root that the wave
// switch hands to the wave's emitter. They read only their arguments, the view size, the wave
// number (for the title) and the shared random draws.
#include <cstdint>

#include "game/Formations.h"

class EnemyGroupLeader;
class PathEnemy;
class TimedEmitter;

class DidozidWaves : public Formations {
public:
  using Formations::Formations;

  static constexpr int MAX_CIRCLES = 4;

  PathEnemy* createGreatBall(int32_t circles, int32_t groups);
  EnemyGroupLeader* createHarmonics(int32_t groups);
  TimedEmitter* createDidozidWave(int32_t columns, float interval, float speed, float phaseRange);
  EnemyGroupLeader* createSurrounded(int32_t perQuarter, float speed);
  EnemyGroupLeader* createAcrobatics(int32_t perGroup, float speed, bool bFlipX, bool bFlipY);
  TimedEmitter* createReinforcements(int32_t squads, float speed);
  EnemyGroupLeader* createTerminators(int32_t count, int32_t onScreen);
  EnemyGroupLeader* createGeometry(int32_t shapes, int32_t onScreen, float speed);

  // Where a shape of the geometry wave and a group of the square dance start: x for i mod 3.
  float thirdsX(int32_t i) const;
};
