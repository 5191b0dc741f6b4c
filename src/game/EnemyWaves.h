#pragma once
// Wave builders of the other enemy kinds and of didozid squads on carriers: the square dance,
// the huddle, the missile strike, the egg-drone minefield (single drones and pairs), the
// balloons, the saucers, the egg ships from behind and the egg-ship fly-by.
#include <cstdint>

#include "game/DidozidWaves.h"

class EnemyGroupLeader;
class TimedEmitter;

class EnemyWaves : public DidozidWaves {
public:
  using DidozidWaves::DidozidWaves;

  EnemyGroupLeader* createSquareDancing(int32_t groups, int32_t leaderMax, float speed, int32_t cols, int32_t rows);
  EnemyGroupLeader* createHuddle(int32_t groups, int32_t leaderMax, int32_t perGroup, float radius);
  TimedEmitter* createMissileStrike(int32_t count, float interval, float rocketSpeed);
  TimedEmitter* createEggDrones(int32_t count, float minInterval, float maxInterval, float speed, float minDelay,
                                float maxDelay, float pause);
  TimedEmitter* createEggDronePairs(int32_t count, float minInterval, float maxInterval, float speed,
                                    float minDelay, float maxDelay, float pause);
  TimedEmitter* createBalloon(int32_t count, float interval, float minSpeed, float maxSpeed, int32_t minStage,
                              int32_t maxStage);
  TimedEmitter* createSaucers(int32_t count, float minInterval, float maxInterval, float minSpeed, float maxSpeed);
  TimedEmitter* createEggshipsIn(int32_t count, float minInterval, float maxInterval, float minSpeed,
                                 float maxSpeed);
  TimedEmitter* createEggshipFlyby(int32_t count, float interval, float speed, bool bSafeZone);
  // The missile rain of wave number 5: a row of rockets above the top edge, dropped left to right.
  TimedEmitter* createMissileRain(int32_t count, float interval, float rocketSpeed);

private:
  // A didozid of a carrier's formation: banking, the group's skin, follower of the carrier.
  Didozid* formationMember(PathEnemy* carrier, int32_t skin);
  void eggDroneOpening();
};
