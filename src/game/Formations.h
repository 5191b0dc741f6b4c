#pragma once
// Reusable enemy groups: the three showers (asteroids, comets, presents) that pour objects
// across the view over a fixed time, the four adders that size a shower from the game's
// progress and hand it to a wave's emitter, the three fillings of the 8 by 4 didozid grid, and
// the didozid group that keeps a number of didozids on screen.
#include <cstdint>

#include "engine/Vec3.h"
#include "game/WaveBuilder.h"

class Enemy;
class EnemyGroupLeader;
class PathEnemy;
class TimedEmitter;

class Formations : public WaveBuilder {
public:
  using WaveBuilder::WaveBuilder;

  static constexpr int GRID_COLUMNS = 8;
  static constexpr int GRID_ROWS = 4;
  // The grid cell's target in the carrier's frame.
  static Vec3 gridCell(int column, int row);

  TimedEmitter* spawnAsteroidShower(int32_t kind, int32_t count, float heading, float minSpeed, float maxSpeed,
                                    double duration);
  TimedEmitter* spawnCometShower(int32_t count, float speed, float minScale, float maxScale, double duration);
  TimedEmitter* spawnPresentShower(int32_t count, float heading, float minSpeed, float maxSpeed, double duration);

  void addPresentShower(TimedEmitter* waveEmitter);
  void addCometShower(TimedEmitter* waveEmitter);
  void addAsteroidShowerByWave(TimedEmitter* waveEmitter);
  void addAsteroidShowerByPlanet(TimedEmitter* waveEmitter);

  PathEnemy* createGridColumns(int32_t groupsPerColumn);
  PathEnemy* createGridRows(int32_t groupsPerRow);
  PathEnemy* createGridSweep(bool bMirrored);

  EnemyGroupLeader* spawnDidozidGroup(int32_t count, int32_t onScreen);

  // Where a shower object starts: offset o along the perpendicular of the heading, moved back to
  // the edge of the view grown by 50 when that point lies inside it.
  Vec3 showerStart(float offset, float heading) const;

private:
  TimedEmitter* showerEmitter(int32_t count, double duration);
  // The swaying carrier of a grid (first sway towards x = firstX).
  PathEnemy* gridCarrier(float firstX);
};
