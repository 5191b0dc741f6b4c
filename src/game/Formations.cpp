/*
 * Assembles enemy groups that can be nested in a wave: showers, didozid grids and a replenished
 * didozid group. The shower adders turn the planet or wave number into a progress fraction t,
 * scale a table row with it, and put the resulting emitter into the wave's emitter as cargo. In a
 * grid the swaying carrier has leaders or an emitter as followers, and the didozids these release
 * fly to cells that move with the carrier. The objects are created when the group is built;
 * emitters and leaders decide when they appear.
 */
#include "game/Formations.h"

#include <algorithm>
#include <cmath>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/MotionController.h"
#include "enemies/PathEnemy.h"
#include "enemies/TimedEmitter.h"
#include "engine/Rect.h"
#include "frontend/Global.h"
#include "game/GameController.h"

namespace {

constexpr float FORMATIONS_PI = 3.14159265358979f;
// Cap for the skin that rises by one per group: starting at 22, the groups get 22, 23, 24, 24.
constexpr int32_t LAST_GRID_SKIN = 24;

// Shower sizes by progress t: count = trunc(count0 + countT t), speeds, scales, duration.
struct ShowerRow {
  float count0, countT;
  // Value at t = 0 followed by the gain up to t = 1. Nothing clamps t, so progress beyond 1 keeps
  // raising the values.
  float minSpeed0, minSpeedT, maxSpeed0, maxSpeedT;
  double duration;
};
constexpr ShowerRow PRESENT_SHOWER = {60.0f, 0.0f, 150.0f, 250.0f, 150.0f, 450.0f, 15.0};
// Both speed ranges are equal because comets fly at one common speed; addCometShower reads just
// the minimum.
constexpr ShowerRow COMET_SHOWER = {20.0f, 20.0f, 150.0f, 200.0f, 150.0f, 200.0f, 12.0};
constexpr ShowerRow ASTEROID_SHOWER = {60.0f, 0.0f, 50.0f, 300.0f, 150.0f, 550.0f, 15.0};

// Truncates rather than rounds: the comet row at t = 4/9 gives 28.9 and therefore 28.
int32_t showerCount(const ShowerRow& r, float t) { return static_cast<int32_t>(r.count0 + r.countT * t); }
float minSpeed(const ShowerRow& r, float t) { return r.minSpeed0 + r.minSpeedT * t; }
float maxSpeed(const ShowerRow& r, float t) { return r.maxSpeed0 + r.maxSpeedT * t; }

// Run-time class test that must precede the cast to Didozid in spawnDidozidGroup.
bool isDidozid(Enemy* e) { return e->getClass()->isDerivedFrom(&Didozid::classRecord); }

}  // namespace

Vec3 Formations::gridCell(int column, int row) {
  // Columns 0 to 7 span x from -250 to 250 and rows 0 to 3 go down from y = 220 to 20, so cell (7,
  // 3) is (250, 20).
  return Vec3(500.0f * static_cast<float>(column) / 7.0f - 250.0f, 220.0f - 200.0f * static_cast<float>(row) / 3.0f,
              0.0f);
}

// ---- showers

TimedEmitter* Formations::showerEmitter(int32_t count, double duration) {
  // Spreads count releases over the duration: 60 objects in 15 give one per 0.25. An empty shower
  // keeps the whole duration as its interval, which avoids a division by zero.
  const double interval = count > 0 ? duration / count : duration;
  return spawn.emitter(0.0, interval, interval);
}

Vec3 Formations::showerStart(float offset, float heading) const {
  // The perpendicular runs through the view's centre. For a heading straight down, 3/2 pi, it is
  // the x axis, and offset 100 gives (100, 0).
  const Vec3 p(offset * std::cos(heading + FORMATIONS_PI / 2.0f), offset * std::sin(heading + FORMATIONS_PI / 2.0f), 0.0f);
  const Rect grown{-hw - 50.0f, hh + 50.0f, hw + 50.0f, -hh - 50.0f};
  const bool inside = grown.left <= p.x && p.x < grown.right && grown.bottom < p.y && p.y <= grown.top;
  if (!inside) return p;
  // The ray runs against the heading and its result is relative to p, hence the addition below.
  // From (100, 0) with a downward heading, the start becomes (100, hh + 50), and the object still
  // passes through p.
  const Vec3 back = rayToRectEdge(p, heading + FORMATIONS_PI, grown);
  return Vec3(p.x + back.x, p.y + back.y, 0.0f);
}

TimedEmitter* Formations::spawnAsteroidShower(int32_t kind, int32_t count, float heading, float minSpeed,
                                              float maxSpeed, double duration) {
  TimedEmitter* emitter = showerEmitter(count, duration);
  for (int32_t i = 0; i < count; i++) {
    const float r = getF(1.0f);
    // About 60% of the asteroids get size class 0, 30% class 1 and 10% class 2.
    const int32_t sizeClass = r <= 0.6f ? 0 : (r <= 0.9f ? 1 : 2);
    const float offset = (getF(2.0f) - 1.0f) * 500.0f;
    // Larger classes fly faster, in adjoining bands: f is 0 to 0.5, 0.5 to 1, and 1 to 1.5. Class
    // 2 therefore goes beyond maxSpeed: with 50 and 150 it flies at 150 to 200.
    const float f = 0.5f * static_cast<float>(sizeClass) + getF(0.5f);
    const float speed = minSpeed + f * (maxSpeed - minSpeed);
    emitter->addCargo(spawn.asteroid(kind, showerStart(offset, heading), speed, heading, sizeClass));
  }
  return emitter;
}

TimedEmitter* Formations::spawnCometShower(int32_t count, float speed, float minScale, float maxScale,
                                           double duration) {
  TimedEmitter* emitter = showerEmitter(count, duration);
  for (int32_t i = 0; i < count; i++) {
    const float scale = minScale + getF(maxScale - minScale);
    const float x = W * (getF(1.8f) - 0.9f) * 0.5f;
    // Comets start 256 below the bottom edge and rise straight up, so they need no showerStart.
    emitter->addCargo(spawn.comet(Vec3(x, -256.0f - hh, 0.0f), speed, FORMATIONS_PI / 2.0f, scale));
  }
  return emitter;
}

TimedEmitter* Formations::spawnPresentShower(int32_t count, float heading, float minSpeed, float maxSpeed,
                                             double duration) {
  TimedEmitter* emitter = showerEmitter(count, duration);
  for (int32_t i = 0; i < count; i++) {
    const float scale = 0.35f + getF(0.65f);
    const float speed = minSpeed + getF(maxSpeed - minSpeed);
    const float offset = (getF(2.0f) - 1.0f) * 500.0f;
    emitter->addCargo(spawn.present(showerStart(offset, heading), speed, heading, scale));
  }
  return emitter;
}

// ---- shower adders (the heading is drawn before the progress fraction)

void Formations::addPresentShower(TimedEmitter* waveEmitter) {
  // Within an eighth of pi either side of straight down.
  const float heading = 11.0f * FORMATIONS_PI / 8.0f + getF(FORMATIONS_PI / 4.0f);
  const float t = static_cast<float>(gc->planet) / 9.0f;
  const ShowerRow& r = PRESENT_SHOWER;
  waveEmitter->addCargo(spawnPresentShower(showerCount(r, t), heading, minSpeed(r, t), maxSpeed(r, t), r.duration));
}

void Formations::addCometShower(TimedEmitter* waveEmitter) {
  const float t = static_cast<float>(gc->wave) / 9.0f;
  const ShowerRow& r = COMET_SHOWER;
  // Comets shrink as the waves advance: the scale range is 0.4 to 1 at wave 0 and 0.125 to 0.25 at
  // wave 9.
  waveEmitter->addCargo(
      spawnCometShower(showerCount(r, t), minSpeed(r, t), 0.4f - 0.275f * t, 1.0f - 0.75f * t, r.duration));
}

void Formations::addAsteroidShowerByWave(TimedEmitter* waveEmitter) {
  const float heading = getF(2.0f * FORMATIONS_PI);
  const float t = static_cast<float>(gc->wave) / 9.0f;
  const ShowerRow& r = ASTEROID_SHOWER;
  waveEmitter->addCargo(
      spawnAsteroidShower(1, showerCount(r, t), heading, minSpeed(r, t), maxSpeed(r, t), r.duration));
}

void Formations::addAsteroidShowerByPlanet(TimedEmitter* waveEmitter) {
  // Up to 3/8 pi either side of straight down, so these asteroids come from above, whereas the
  // by-wave shower may come from any direction.
  const float heading = 9.0f * FORMATIONS_PI / 8.0f + getF(3.0f * FORMATIONS_PI / 4.0f);
  const float t = static_cast<float>(gc->planet) / 12.0f;
  const ShowerRow& r = ASTEROID_SHOWER;
  waveEmitter->addCargo(
      spawnAsteroidShower(0, showerCount(r, t), heading, minSpeed(r, t), maxSpeed(r, t), r.duration));
}

// ---- grids

PathEnemy* Formations::gridCarrier(float firstX) {
  PathEnemy* carrier = spawn.carrier();
  // Looping repeats the two lines below, which makes the carrier sway between firstX and -firstX.
  carrier->motionController->setLooping(true);
  spawn.line(carrier, 25.0f, false, Vec3(firstX, 0.0f, 0.0f));
  spawn.line(carrier, 25.0f, false, Vec3(-firstX, 0.0f, 0.0f));
  return carrier;
}

// Fills the grid by columns, the left four from the left and the right four from the right. Each
// column has its own leader with a limit of 1, so its groups come one after another into the same
// four cells.
PathEnemy* Formations::createGridColumns(int32_t groups) {
  PathEnemy* carrier = gridCarrier(100.0f);
  for (int k = 0; k < GRID_COLUMNS; k++) {
    const float s = k < 4 ? -1.0f : 1.0f;
    // Counts inwards from the outer edge: columns 0 to 7 give 0, 1, 2, 3, 3, 2, 1, 0.
    const float j = static_cast<float>(k < 4 ? k : 7 - k);
    EnemyGroupLeader* leader = spawn.leader(1);
    carrier->attachFollower(leader);
    int32_t skin = Didozid::skinForPlanet();
    for (int32_t g = 0; g < groups; g++) {
      // Inner columns start first: j = 3 waits 0 and the outermost columns wait 1.5.
      TimedEmitter* group = spawn.emitter((3.0 - j) / 2.0, 0.25, 0.25);
      leader->addCargo(group);
      for (int m = 0; m < GRID_ROWS; m++) {
        Didozid* d = spawn.didozid();
        d->setSkin(skin);
        const Vec3 cell = gridCell(k, m);
        spawn.path(d, 0.5f, true,
                   {{0.55f * s * W, 200.0f - 200.0f * j / 3.0f, -50.0f * s * j, -50.0f * j},
                    {cell.x, cell.y, 0.0f, 100.0f}},
                   1.0f);
        group->addCargo(d);
      }
      skin = std::min(skin + 1, LAST_GRID_SKIN);
    }
  }
  return carrier;
}

// Fills the grid by rows, even rows from the left and odd rows from the right, each row starting
// 0.5 after the one above it.
PathEnemy* Formations::createGridRows(int32_t groups) {
  PathEnemy* carrier = gridCarrier(100.0f);
  for (int r = 0; r < GRID_ROWS; r++) {
    const float u = static_cast<float>(r) / 3.0f;
    const float s = r % 2 == 0 ? -1.0f : 1.0f;
    EnemyGroupLeader* leader = spawn.leader(1);
    carrier->attachFollower(leader);
    int32_t skin = Didozid::skinForPlanet();
    for (int32_t g = 0; g < groups; g++) {
      TimedEmitter* group = spawn.emitter(0.5 * r, 0.25, 0.25);
      leader->addCargo(group);
      for (int k = 0; k < GRID_COLUMNS; k++) {
        Didozid* d = spawn.didozid();
        d->setSkin(skin);
        // Since s also flips the target, the cell farthest from the entry side is filled first and
        // later arrivals need not cross occupied ones. Row 0 starts at y = 310 and dips to 220;
        // row 3 starts at -90 and climbs to 20.
        spawn.path(d, 0.5f, true,
                   {{0.55f * s * W, 310.0f - 400.0f * u, 0.0f, 600.0f * u - 300.0f},
                    {s * gridCell(k, 0).x, 220.0f - 200.0f * u, 0.0f, 100.0f}},
                   1.0f);
        group->addCargo(d);
      }
      skin = std::min(skin + 1, LAST_GRID_SKIN);
    }
  }
  return carrier;
}

// Fills the grid with a single stream of 32 didozids, 0.1 apart, that sweeps along the bottom and
// up one side. The stream follows the carrier directly, without leaders, so the cells are filled
// once.
PathEnemy* Formations::createGridSweep(bool bMirrored) {
  const float s = bMirrored ? -1.0f : 1.0f;
  PathEnemy* carrier = gridCarrier(-100.0f * s);
  TimedEmitter* stream = spawn.emitter(0.0, 0.1, 0.1);
  carrier->attachFollower(stream);
  for (int k = 0; k < GRID_COLUMNS; k++) {
    for (int m = 0; m < GRID_ROWS; m++) {
      Didozid* d = spawn.didozid();
      d->setBanking(true);
      const Vec3 cell = gridCell(k, m);
      // Multiplying each x by s mirrors the whole route. Column 0 ends on the side away from the
      // last bend, so the far columns fill first.
      spawn.path(d, 0.35f, true,
                 {{-1.1f * s * hw, -0.9f * hh, 10.0f * s, 0.0f},
                  {0.0f, -0.9f * hh, 200.0f * s, 0.0f},
                  {0.9f * s * hw, -0.25f * hh, 0.0f, 200.0f},
                  {s * cell.x, cell.y, 0.0f, 100.0f}},
                 1.0f);
      stream->addCargo(d);
    }
  }
  return carrier;
}

// ---- didozid group

EnemyGroupLeader* Formations::spawnDidozidGroup(int32_t count, int32_t onScreen) {
  EnemyGroupLeader* leader = spawn.leader(onScreen);
  const Rect offScreen{-1.1f * hw, 1.1f * hh, 1.1f * hw, -1.1f * hh};
  for (int32_t i = 0; i < count; i++) {
    Enemy* member = spawn.didozidGroupMember();
    // The spawner's return type is Enemy, so banking is set after the class test and other members
    // are left as they are.
    if (isDidozid(member)) static_cast<Didozid*>(member)->setBanking(true);
    // A random direction from the centre, followed to a rectangle 10% larger than the view, lets
    // members start outside any of the four edges.
    EnemySpawner::place(member, rayToRectEdge(Vec3(), getF(2.0f * FORMATIONS_PI), offScreen), 0.0f, 0.0f);
    leader->addCargo(member);
  }
  return leader;
}
