/*
 * Builds complete enemy waves in advance: a builder queues its on-screen texts, creates the
 * enemies with their start positions and routes, and returns the emitter or group leader that
 * holds them as cargo. Squads and drone pairs are followers of a carrier, and the carrier alone
 * goes into the cargo, so a formation is released as one unit. Positions are mostly multiples of
 * hw and hh, where a factor above 1 lies outside the view. Mirrored entries multiply x by a sign
 * of 1 or -1.
 */
#include "game/EnemyWaves.h"

#include <cmath>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/MotionController.h"
#include "enemies/PathEnemy.h"
#include "enemies/RoamingEnemy.h"
#include "enemies/TimedEmitter.h"
#include "engine/Rect.h"
#include "frontend/Global.h"
#include "language/TextKeys.h"

namespace {

constexpr float ENEMY_WAVES_PI = 3.14159265358979f;

// Sign that mirrors a position, heading or route between the two sides of the view.
float side(bool bPositive) { return bPositive ? 1.0f : -1.0f; }

}  // namespace

// Attaches the didozid before the caller gives it a path, so the path's end point is its slot
// relative to the carrier. The caller needs the returned pointer just for that path; the member is
// not put in a cargo itself, because it comes along with the carrier.
Didozid* EnemyWaves::formationMember(PathEnemy* carrier, int32_t skin) {
  Didozid* d = spawn.didozid();
  d->setBanking(true);
  d->setSkin(skin);
  carrier->attachFollower(d);
  return d;
}

// Builds one roaming carrier per group with a cols by rows block of didozids around it. The leader
// receives carriers, so leaderMax counts blocks and not single didozids.
EnemyGroupLeader* EnemyWaves::createSquareDancing(int32_t groups, int32_t leaderMax, float speed, int32_t cols,
                                                  int32_t rows) {
  standardOpening(TextId::WAVESQUAREDANCING);
  EnemyGroupLeader* leader = spawn.leader(leaderMax);
  // The inner cast drops the fraction and the division is an integer one: hw = 401.5 gives 401,
  // then 200.
  const float quarterW = static_cast<float>(static_cast<int32_t>(hw) / 2);
  // Blocks of one row or column would divide by zero: they sit on the centre line.
  const float colSteps = static_cast<float>(cols > 1 ? cols - 1 : 1);
  const float rowSteps = static_cast<float>(rows > 1 ? rows - 1 : 1);
  int32_t skin = 0;
  for (int32_t g = 0; g < groups; g++) {
    // The bounds keep x within 0.8 hw of the centre and y between -0.1 hh and 0.75 hh; the start
    // height of 0.5 hh lies inside that band.
    RoamingEnemy* carrier = spawn.roaming(speed, false, 200.0f, -0.8f * hw, 0.8f * hw, -0.1f * hh, 0.75f * hh);
    EnemySpawner::place(carrier, Vec3(thirdsX(g), 0.5f * hh, 0.0f), getF(2.0f * ENEMY_WAVES_PI), 0.0f);
    for (int32_t r = 0; r < rows; r++) {
      for (int32_t c = 0; c < cols; c++) {
        // Both positions run over -1 to 1, columns upwards and rows downwards. Five columns give
        // -1, -0.5, 0, 0.5, 1; a single column gives 0.
        const float colPos = cols > 1 ? 2.0f * static_cast<float>(c) / colSteps - 1.0f : 0.0f;
        const float rowPos = rows > 1 ? 1.0f - 2.0f * static_cast<float>(r) / rowSteps : 0.0f;
        // The start lies above the view, 100 higher for each row further up: with four rows, row 0
        // begins 400 above 1.1 hh and row 3 begins 100 above it. The slot scales with the block
        // size, so five columns reach from -100 to 100, which is 50 apart.
        spawn.path(formationMember(carrier, skin), 0.35f, true,
                   {{(rowPos + colPos) * quarterW, 1.1f * hh + static_cast<float>(rows - r) * 100.0f, 0.0f, 0.0f},
                    {colPos * 20.0f * static_cast<float>(cols), rowPos * 20.0f * static_cast<float>(rows),
                     -200.0f * colPos, 0.0f}},
                   1.0f);
      }
    }
    leader->addCargo(carrier);
    skin = nextSkin(skin);
  }
  return leader;
}

// Builds rings of perGroup didozids around spinning carriers. The carrier stays where it is placed
// while its followers fly in from above to their places on the circle.
EnemyGroupLeader* EnemyWaves::createHuddle(int32_t groups, int32_t leaderMax, int32_t perGroup, float radius) {
  standardOpening(TextId::WAVEHUDDLE);
  EnemyGroupLeader* leader = spawn.leader(leaderMax);
  const float quarterW = static_cast<float>(static_cast<int32_t>(hw) / 2);
  int32_t skin = 0;
  for (int32_t g = 0; g < groups; g++) {
    PathEnemy* carrier = spawn.carrier();
    spawn.spin(carrier, 0.0f, 0.5f);
    // The centre falls within 0.75 hw of the middle and between -0.25 hh and 0.75 hh, which
    // favours the upper part of the view.
    const float x = hw * (getF(1.5f) - 0.75f);
    const float y = hh * (getF(1.0f) - 0.25f);
    EnemySpawner::place(carrier, Vec3(x, y, 0.0f), 0.0f, 0.0f);
    const int32_t k = perGroup, h = perGroup / 2;
    for (int32_t j = 0; j < k; j++) {
      const float theta = 2.0f * ENEMY_WAVES_PI * static_cast<float>(j) / static_cast<float>(k);
      // Entry position along the top edge, swept once by each half of the ring. For k = 8 the
      // first half gets 1.1, 0.55, 0, -0.55 and the second -1.1, -0.55, 0, 0.55, so the slot at
      // angle 0 is filled from the right and the one opposite from the left. With k = 1, h is 0
      // and the first branch, which divides by h, is not reached.
      const float e = j < h ? 1.1f - 2.2f * static_cast<float>(j) / static_cast<float>(h)
                            : 2.2f * static_cast<float>(j - h) / static_cast<float>(k - h) - 1.1f;
      // The second point's last two numbers point from the slot towards the ring's centre, the
      // slot angle plus half a turn, with length 200.
      spawn.path(formationMember(carrier, skin), 0.35f, true,
                 {{e * quarterW, 1.1f * hh, 200.0f * e, -200.0f},
                  {radius * std::cos(theta), radius * std::sin(theta), 200.0f * std::cos(theta + ENEMY_WAVES_PI),
                   200.0f * std::sin(theta + ENEMY_WAVES_PI)}},
                 1.0f);
    }
    leader->addCargo(carrier);
    skin = nextSkin(skin);
  }
  return leader;
}

TimedEmitter* EnemyWaves::createMissileStrike(int32_t count, float interval, float rocketSpeed) {
  message(2, TextId::WAVEMISSILESTRIKE);
  message(3, TextId::WAVEMISSILESTRIKEB);
  TimedEmitter* emitter = spawn.emitter(0.0, interval, interval);
  for (int32_t i = 0; i < count; i++) {
    const float s = side(i % 2 == 0);
    // The divisor is fixed and does not follow count: rocket 15 reaches t = 1 and y = -0.75 hh
    // however many rockets are built.
    const float t = static_cast<float>(i) / 15.0f;
    Enemy* rocket = spawn.strikeRocket(rocketSpeed);
    emitter->addCargo(rocket);
    // The sign s mirrors the heading about straight up. Rocket 0 starts on the right with 3/4 pi;
    // rocket 15 starts on the left with -pi/4.
    EnemySpawner::place(rocket, Vec3(1.3f * s * hw, (0.75f - 1.5f * t) * hh, 0.0f),
                        ENEMY_WAVES_PI / 2.0f + s * (ENEMY_WAVES_PI / 4.0f + t * ENEMY_WAVES_PI / 2.0f), 0.0f);
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createMissileRain(int32_t count, float interval, float rocketSpeed) {
  message(2, TextId::WAVEMISSILESTRIKE);
  message(3, TextId::WAVEMISSILESTRIKEB);
  TimedEmitter* emitter = spawn.emitter(0.0, interval, interval);
  // A single rocket would divide by zero: it drops from the left end of the row.
  const float steps = static_cast<float>(count > 1 ? count - 1 : 1);
  for (int32_t i = 0; i < count; i++) {
    // Spreads the row evenly from -0.9 hw to 0.9 hw: four rockets stand at -0.9, -0.3, 0.3 and
    // 0.9.
    const float t = static_cast<float>(i) / steps;
    Enemy* rocket = spawn.strikeRocket(rocketSpeed);
    emitter->addCargo(rocket);
    EnemySpawner::place(rocket, Vec3((1.8f * t - 0.9f) * hw, 1.3f * hh, 0.0f), 3.0f * ENEMY_WAVES_PI / 2.0f, 0.0f);
  }
  return emitter;
}

// Shared by the single and paired drone waves. The banner lies along the bottom edge because the
// drones enter from there.
void EnemyWaves::eggDroneOpening() {
  message(1, TextId::WAVEEGGDRONEA);
  message(2, TextId::WAVEEGGDRONE);
  zoneBanner(0.0f, -0.9f * hh, 0.8f * hw, false);
}

TimedEmitter* EnemyWaves::createEggDrones(int32_t count, float minInterval, float maxInterval, float speed,
                                          float minDelay, float maxDelay, float pause) {
  eggDroneOpening();
  TimedEmitter* emitter = spawn.emitter(0.0, minInterval, maxInterval);
  for (int32_t i = 0; i < count; i++) {
    const int32_t s = getI(2) == 0 ? 1 : -1;
    // The drone flies in the half opposite to s, so the side passed to bugle points towards the
    // centre line: s = 1 with a draw of 0.6 gives xr = -0.6.
    const float xr = -static_cast<float>(s) * getF(0.9f);
    const float delay = minDelay + getF(maxDelay - minDelay);
    Enemy* drone = spawn.bugle(delay, pause, s);
    EnemySpawner::place(drone, Vec3(xr * hw, -1.2f * hh, 0.0f), 0.0f, 0.0f);
    EnemySpawner::dieWhenDone(drone);
    // The end has the same x as the start, so the drone crosses straight upwards and is gone once
    // it is past the top.
    spawn.line(drone, speed, false, Vec3(xr * hw, 1.2f * hh, 0.0f));
    emitter->addCargo(drone);
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createEggDronePairs(int32_t count, float minInterval, float maxInterval, float speed,
                                              float minDelay, float maxDelay, float pause) {
  eggDroneOpening();
  TimedEmitter* emitter = spawn.emitter(0.0, minInterval, maxInterval);
  for (int32_t i = 0; i < count; i++) {
    const float xr = getF(1.6f) - 0.8f;
    PathEnemy* carrier = spawn.carrier();
    EnemySpawner::dieWhenDone(carrier);
    EnemySpawner::place(carrier, Vec3(xr * hw, -1.2f * hh, 0.0f), 0.0f, 0.0f);
    spawn.line(carrier, speed, false, Vec3(xr * hw, 1.2f * hh, 0.0f));
    // Drawn once per pair, outside the inner loop, so both drones share the same delay.
    const float delay = minDelay + getF(maxDelay - minDelay);
    for (int32_t s : {-1, 1}) {
      Enemy* drone = spawn.bugle(delay, pause, s);
      // Offsets from the carrier, not view positions: the drones fly 88 apart, each with its side
      // value pointing away from its partner.
      EnemySpawner::place(drone, Vec3(44.0f * static_cast<float>(s), 0.0f, 0.0f), 0.0f, 1.0f);
      carrier->attachFollower(drone);
    }
    emitter->addCargo(carrier);
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createBalloon(int32_t count, float interval, float minSpeed, float maxSpeed,
                                        int32_t minStage, int32_t maxStage) {
  standardOpening(TextId::WAVEBALLOON);
  TimedEmitter* emitter = spawn.emitter(0.0, interval, interval);
  for (int32_t i = 0; i < count; i++) {
    const float s = side(getI(2) == 0);
    const float y = (getF(1.0f) - 0.25f) * hh;
    // The + 1 makes maxStage reachable: stages 1 to 3 draw from getI(3), which adds 0, 1 or 2.
    const int32_t stage = minStage + getI(maxStage - minStage + 1);
    const float speed = minSpeed + getF(maxSpeed - minSpeed);
    Enemy* balloon = spawn.balloon(stage);
    EnemySpawner::dieWhenDone(balloon);
    const float c = 100.0f * s;
    // Crosses the view from the side opposite to s, bobbing 50 up at the second and fourth points.
    // The sign of c follows the direction of travel.
    spawn.path(balloon, speed, false,
               {{-1.1f * s * hw, y, c, 0.0f},
                {-0.5f * s * hw, y + 50.0f, c, 0.0f},
                {0.0f, y, c, 0.0f},
                {0.5f * s * hw, y + 50.0f, c, 0.0f},
                {1.1f * s * hw, y, c, 0.0f}});
    emitter->addCargo(balloon);
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createSaucers(int32_t count, float minInterval, float maxInterval, float minSpeed,
                                        float maxSpeed) {
  standardOpening(TextId::WAVESAUCERS);
  TimedEmitter* emitter = spawn.emitter(0.0, minInterval, maxInterval);
  for (int32_t i = 0; i < count; i++) {
    const float xr = getF(1.25f) - 0.5f;
    const int32_t kind = getI(4);
    // Speed is tied to the kind, not drawn separately. For 100 to 300 the kinds 0 to 3 fly at 100,
    // 150, 200 and 250, so maxSpeed itself is not reached.
    const float speed = minSpeed + static_cast<float>(kind) / 4.0f * (maxSpeed - minSpeed);
    Enemy* saucer = spawn.saucer(kind);
    EnemySpawner::dieWhenDone(saucer);
    EnemySpawner::place(saucer, Vec3(xr * hw, -1.2f * hh, 0.0f), 0.0f, 0.0f);
    spawn.line(saucer, speed, false, Vec3(xr * hw, 1.2f * hh, 0.0f));
    emitter->addCargo(saucer);
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createEggshipsIn(int32_t count, float minInterval, float maxInterval, float minSpeed,
                                           float maxSpeed) {
  standardOpening(TextId::WAVEEGGSHIPSIN);
  zoneBanner(0.0f, -0.9f * hh, 0.8f * hw, false);
  TimedEmitter* emitter = spawn.emitter(0.0, minInterval, maxInterval);
  for (int32_t i = 0; i < count; i++) {
    const float x = (getF(1.6f) - 0.8f) * hw;
    const float w = 25.0f + getF(100.0f);
    Enemy* ship = spawn.eggShip();
    EnemySpawner::dieWhenDone(ship);
    emitter->addCargo(ship);
    // The points share one x; the sideways part w, between 25 and 125, changes sign at each of
    // them and makes the ship weave as it climbs.
    spawn.path(ship, minSpeed + getF(maxSpeed - minSpeed), false,
               {{x, -1.3f * hh, w, 50.0f},
                {x, -0.6f * hh, -w, 50.0f},
                {x, 0.0f, w, 50.0f},
                {x, 0.6f * hh, -w, 50.0f},
                {x, 1.3f * hh, w, 50.0f}});
  }
  return emitter;
}

TimedEmitter* EnemyWaves::createEggshipFlyby(int32_t count, float interval, float speed, bool bSafeZone) {
  standardOpening(TextId::WAVEEGGSHIPFLYBY);
  if (bSafeZone) zoneBanner(0.0f, 0.0f, 100.0f, true);
  const Rect exitRect{-1.3f * hw, 1.3f * hh, 1.3f * hw, -1.3f * hh};
  TimedEmitter* emitter = spawn.emitter(0.0, interval, interval);
  for (int32_t i = 0; i < count; i++) {
    const float s = side(i % 2 == 0);
    const float a = getF(ENEMY_WAVES_PI / 2.0f);
    // The angle covers a quarter turn, so the exit lies on the right or top edge. Flipping x
    // afterwards sends odd-numbered ships out on the left or top.
    Vec3 exit = rayToRectEdge(Vec3(), a, exitRect);
    exit.x *= s;
    Enemy* ship = spawn.eggShip();
    EnemySpawner::dieWhenDone(ship);
    emitter->addCargo(ship);
    // With the safe zone, the ship passes 200 from the centre on the side away from its entry,
    // clear of the banner of size 100. Without it, the ship passes closer, 100 from the centre on
    // its entry side.
    const EnemySpawner::PathPoint middle =
        bSafeZone ? EnemySpawner::PathPoint{-200.0f * s, 0.0f, 0.0f, 300.0f}
                  : EnemySpawner::PathPoint{100.0f * s, 0.0f, 0.0f, 150.0f};
    spawn.path(ship, speed, false,
               {{1.3f * s * hw, -1.3f * hh, -100.0f * s, 100.0f},
                middle,
                {exit.x, exit.y, 200.0f * s * std::cos(a), 200.0f * std::sin(a)}});
  }
  return emitter;
}
