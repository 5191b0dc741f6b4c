/*
 * Builds didozid waves as trees: a root, groups or carriers below it, and didozids at the leaves.
 * Apart from the terminators, which are left to spawnDidozidGroup, a builder shows its title,
 * makes the root through the spawner, then makes each child, gives it its motion and hands it to
 * its parent with addCargo or attachFollower. Screen positions are fractions of the half extents
 * hw and hh, so 1.1 lies just outside the view, while offsets inside a formation are fixed units.
 * Spawn calls take object UIDs in turn, so their order, like that of the random draws, must be the
 * same on every peer.
 */
#include "game/DidozidWaves.h"

#include <cmath>
#include <cstdlib>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/MotionController.h"
#include "enemies/PathEnemy.h"
#include "enemies/RoamingEnemy.h"
#include "enemies/TimedEmitter.h"
#include "engine/ErrorManager.h"
#include "language/TextKeys.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;

// The carousel's rings: where each enters (in half extents) and the entry control.
struct RingEntry {
  float x, y, cx, cy;
};
// createGreatBall indexes this table by ring number, so raising MAX_CIRCLES needs a new row; a row
// left out would be all zeros and start its ring at (0, 0). The last two rings share a corner and
// differ only in the sign of the horizontal control.
constexpr RingEntry RING_ENTRIES[DidozidWaves::MAX_CIRCLES] = {
    {1.1f, 0.0f, -200.0f, 200.0f}, {-1.1f, 0.0f, 200.0f, 200.0f},
    {1.1f, 1.1f, -200.0f, 200.0f}, {1.1f, 1.1f, 200.0f, 200.0f}};

// The geometry wave's triangle: start point (in half extents) and offset in the shape.
struct TriangleSlot {
  float startX, startY, offsetX, offsetY;
};
// Rows of one, two and three members at y 60, 0 and -60, each row centred on x = 0.
constexpr TriangleSlot TRIANGLE[6] = {
    {0.0f, 1.5f, 0.0f, 60.0f},    {-0.5f, 1.1f, -40.0f, 0.0f}, {0.5f, 1.1f, 40.0f, 0.0f},
    {-1.1f, 1.1f, -80.0f, -60.0f}, {0.0f, 1.1f, 0.0f, -60.0f},  {1.1f, 1.1f, 80.0f, -60.0f}};

// The acrobatics' first two didozids of a group wear their own skins.
int32_t acrobatSkin(int32_t index) { return index == 0 ? 15 : (index == 1 ? 18 : 0); }

}  // namespace

// Gives -0.75, 0 and 0.75 times hw for i = 0, 1, 2 and then repeats, so i = 4 is the middle again.
// i must not be negative: the remainder would be negative too, and i = -1 would land at -1.5 hw,
// outside the view.
float DidozidWaves::thirdsX(int32_t i) const { return (-0.75f + 0.75f * static_cast<float>(i % 3)) * hw; }

// The hub spins in place and carries one leader per ring; each leader holds one emitter per group,
// and each emitter a full ring of didozids. Ring i has 8 + 4i members at radius 100 + 50i, so ring
// 0 has 8 at radius 100 and ring 3 has 20 at 250. Four circles and two groups make 2 * (8 + 12 +
// 16 + 20) = 112 didozids.
PathEnemy* DidozidWaves::createGreatBall(int32_t circles, int32_t groups) {
  standardOpening(TextId::WAVECAROUSEL);
  PathEnemy* hub = spawn.carrier();
  EnemySpawner::place(hub, Vec3(0.0f, 50.0f, 0.0f), 0.0f, 0.0f);
  spawn.spin(hub, 0.0f, -1.0f);
  // The loop reads one row of RING_ENTRIES per ring, and there are four.
  QOV_ASSERT(circles<=4);
  for (int32_t i = 0; i < circles; i++) {
    const float r = 100.0f + 50.0f * static_cast<float>(i);
    const int32_t n = 8 + 4 * i;
    const RingEntry& in = RING_ENTRIES[i];
    EnemyGroupLeader* ring = spawn.leader(1);
    hub->attachFollower(ring);
    for (int32_t g = 0; g < groups; g++) {
      // First delays are 0, 2, 4 and 6 from the inner ring to the outer one.
      TimedEmitter* group = spawn.emitter(2.0 * i, 0.25, 0.25);
      ring->addCargo(group);
      for (int32_t k = 0; k < n; k++) {
        const float theta = std::fmod(TWO_PI * static_cast<float>(k) / static_cast<float>(n), TWO_PI);
        const float x = r * std::cos(theta), y = r * std::sin(theta);
        Didozid* d = spawn.didozid();
        d->setBanking(true);
        d->setSkin(3 * i);
        // The end point is the member's slot on the ring and doubles as its control, so the path
        // arrives pointing away from the centre. In ring 0, k = 2 gives a quarter turn and a slot
        // at about (0, 100).
        spawn.path(d, 0.5f, true, {{in.x * hw, in.y * hh, in.cx, in.cy}, {x, y, x, y}}, 1.0f);
        group->addCargo(d);
      }
    }
  }
  return hub;
}

EnemyGroupLeader* DidozidWaves::createHarmonics(int32_t groups) {
  standardOpening(TextId::WAVEHARMONICS);
  zoneBanner(0.0f, -0.5f * hh, 100.0f, true);
  EnemyGroupLeader* leader = spawn.leader(1);
  for (int32_t g = 0; g < groups; g++) {
    PathEnemy* carrier = spawn.carrier();
    for (int q = 0; q < 4; q++) {
      // Tracks lie 100 units apart, at h = 0, 100, 200 and 300, and s makes neighbouring tracks
      // run in opposite directions: even ones start at the left, odd ones at the right.
      const float h = 100.0f * static_cast<float>(q);
      const float s = q % 2 == 0 ? 1.0f : -1.0f;
      const float c = 55.0f * s;
      // Twelve members 0.25 apart span 2.75, just under the step of 3 between the first delays of
      // two tracks.
      TimedEmitter* track = spawn.emitter(3.0 * q, 0.25, 0.25);
      carrier->attachFollower(track);
      for (int k = 0; k < 12; k++) {
        Didozid* d = spawn.didozid();
        d->setBanking(true);
        EnemySpawner::dieWhenDone(d);
        // A W-shaped course across the view: two dips of 0.8 hh below the track's height with a
        // peak 0.25 hh above it in the middle. Each x and the control carry the sign s, so the odd
        // tracks fly the mirror image.
        spawn.path(d, 0.2f, true,
                   {{-1.1f * s * hw, h, c, 0.0f},
                    {-0.5f * s * hw, h - 0.8f * hh, c, 0.0f},
                    {0.0f, h + 0.25f * hh, c, 0.0f},
                    {0.5f * s * hw, h - 0.8f * hh, c, 0.0f},
                    {1.1f * s * hw, h, c, 0.0f}});
        track->addCargo(d);
      }
    }
    leader->addCargo(carrier);
  }
  return leader;
}

// Each column is a carrier that falls straight down at its own x with a row of didozids attached.
// The phase phi sets the column's x, its width and the rotation of its members, so successive
// columns draw the wave.
TimedEmitter* DidozidWaves::createDidozidWave(int32_t columns, float interval, float speed, float phaseRange) {
  standardOpening(TextId::WAVEDIDOZIDWAVE);
  TimedEmitter* emitter = spawn.emitter(0.0, interval, interval);
  // A single column would divide by zero; it takes phase 0.
  const float steps = static_cast<float>(columns > 1 ? columns - 1 : 1);
  for (int32_t i = 0; i < columns; i++) {
    // Both ends are included: 5 columns over a range of 2 pi get the phases 0, pi/2, pi, 3 pi/2
    // and 2 pi.
    const float phi = phaseRange * static_cast<float>(i) / steps;
    const float x = 0.8f * hw * std::cos(phi);
    PathEnemy* column = spawn.carrier();
    EnemySpawner::place(column, Vec3(x, 1.1f * hh, 0.0f), 0.0f, 0.0f);
    EnemySpawner::dieWhenDone(column);
    spawn.line(column, speed, false, Vec3(x, -1.1f * hh, 0.0f));
    // The cast drops the fraction, giving 1 to 4 members: phase 0 gives 1, and phase pi/2 gives
    // 4.2, so 4.
    const int32_t m = static_cast<int32_t>(1.0f + 3.2f * std::fabs(std::sin(phi)));
    for (int32_t j = 0; j < m; j++) {
      Didozid* d = spawn.didozid();
      column->attachFollower(d);
      d->setBanking(true);
      // Centres the row on the column: 4 members sit at -105, -35, 35 and 105, a single one at 0.
      const float offset = (static_cast<float>(j) - static_cast<float>(m - 1) / 2.0f) * 70.0f;
      EnemySpawner::place(d, Vec3(offset, 0.0f, 0.0f), phi + PI, 1.0f);
    }
    emitter->addCargo(column);
  }
  return emitter;
}

EnemyGroupLeader* DidozidWaves::createSurrounded(int32_t perQuarter, float speed) {
  standardOpening(TextId::WAVESURROUNDED);
  zoneBanner(0.0f, 0.0f, 100.0f, true);
  static constexpr float QUARTERS[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
  EnemyGroupLeader* leader = spawn.leader(1);
  for (const auto& quarter : QUARTERS) {
    // A picks the side of entry (1 enters from the left and leaves at the right) and B mirrors the
    // course vertically.
    const float A = quarter[0], B = quarter[1];
    TimedEmitter* group = spawn.emitter(0.0, 0.25, 0.25);
    leader->addCargo(group);
    for (int32_t i = 0; i < perQuarter; i++) {
      Didozid* d = spawn.didozid();
      EnemySpawner::dieWhenDone(d);
      // The middle points all have x = 0 and swap between top and bottom while height and control
      // shrink (0.8, 0.65, 0.5 and 400, 300, 200), which makes loops that tighten before the exit.
      spawn.path(d, speed, false,
                 {{-1.1f * A * hw, 0.8f * B * hh, 0.0f, 0.0f},
                  {0.0f, 0.8f * B * hh, 400.0f * A, 0.0f},
                  {0.0f, -0.8f * B * hh, -400.0f * A, 0.0f},
                  {0.0f, 0.65f * B * hh, 300.0f * A, 0.0f},
                  {0.0f, -0.65f * B * hh, -300.0f * A, 0.0f},
                  {0.0f, 0.5f * B * hh, 200.0f * A, 0.0f},
                  {1.1f * A * hw, 0.5f * B * hh, 0.0f, 0.0f}});
      group->addCargo(d);
    }
  }
  return leader;
}

// The four groups start from the four corners whatever the flips are; a flip only changes which
// group takes which corner. Both flips together also shift the whole course 50 units to the right
// through o.
EnemyGroupLeader* DidozidWaves::createAcrobatics(int32_t perGroup, float speed, bool bFlipX, bool bFlipY) {
  standardOpening(TextId::WAVEACROBATICS);
  EnemyGroupLeader* leader = spawn.leader(1);
  const float o = bFlipX && bFlipY ? 50.0f : 0.0f;
  for (int a = 0; a < 2; a++) {
    for (int b = 0; b < 2; b++) {
      const float P = a == 0 ? 1.0f : -1.0f;
      const float X = bFlipX ? -P : P;
      const float Y = (b == 0 ? P : -P) * (bFlipY ? -1.0f : 1.0f);
      TimedEmitter* group = spawn.emitter(0.0, 0.25, 0.25);
      leader->addCargo(group);
      for (int32_t i = 0; i < perGroup; i++) {
        Didozid* d = spawn.didozid();
        EnemySpawner::dieWhenDone(d);
        d->setSkin(acrobatSkin(i));
        // Leads from the corner (X, Y) to the opposite one, with the turns between them mirrored
        // by the same signs.
        spawn.path(d, speed, false,
                   {{1.1f * X * hw + o, 1.1f * Y * hh, -200.0f * X, -200.0f * Y},
                    {o - 0.5f * X * hw, 0.0f, -200.0f * X, 0.0f},
                    {o - 0.5f * X * hw, 0.75f * Y * hh, 200.0f * X, 0.0f},
                    {o + 0.5f * X * hw, -0.75f * Y * hh, 200.0f * X, 0.0f},
                    {o + 0.5f * X * hw, 0.0f, -200.0f * X, 0.0f},
                    {o - 1.1f * X * hw, -1.1f * Y * hh, -200.0f * X, -200.0f * Y}});
        group->addCargo(d);
      }
    }
  }
  return leader;
}

TimedEmitter* DidozidWaves::createReinforcements(int32_t squads, float speed) {
  standardOpening(TextId::WAVEREINFORCEMENTS);
  TimedEmitter* emitter = spawn.emitter(0.0, 3.0, 3.0);
  for (int32_t q = 0; q < squads; q++) {
    const float x = hw * (getF(1.6f) - 0.8f);
    PathEnemy* squad = spawn.carrier();
    EnemySpawner::place(squad, Vec3(x, 1.1f * hh, 0.0f), 0.0f, 0.0f);
    EnemySpawner::dieWhenDone(squad);
    // Ends at -1.3 hh rather than -1.1 hh, because members ride up to 50 units above the carrier
    // and need room to leave the view too.
    spawn.line(squad, speed, false, Vec3(x, -1.3f * hh, 0.0f));
    auto member = [&] {
      Didozid* d = spawn.didozid();
      squad->attachFollower(d);
      d->setBanking(true);
      return d;
    };
    for (int j = 0; j < 2; j++) {
      const float fj = static_cast<float>(j);
      // These two come from above and take the slots (0, -50) and (0, 50) of the squad.
      spawn.path(member(), 0.4f - 0.1f * fj, true,
                 {{x, 1.2f * hh + 100.0f * fj, 0.0f, -200.0f}, {0.0f, 100.0f * fj - 50.0f, 0.0f, -2.0f}}, 1.0f);
    }
    for (int r = 0; r < 2; r++) {
      for (float s : {-1.0f, 1.0f}) {
        const float fr = static_cast<float>(r);
        // Slots at 40 and 80 units, on the same side as the edge the member climbs along: s = 1
        // starts at -0.9 hw and ends at -40 or -80.
        const float d = -40.0f * s * (fr + 1.0f);
        Didozid* member2 = member();
        spawn.path(member2, 0.75f, true,
                   {{-0.9f * s * hw, -1.1f * hh - 100.0f * fr, 0.0f, 200.0f}, {-0.9f * s * hw, -100.0f * fr, 0.0f, 200.0f}});
        // Starts at the point and control where the first path ends, so the two join without a
        // kink; change them together. Only this second path sets the end blend.
        spawn.path(member2, 0.75f - 0.1f * fr, true,
                   {{-0.9f * s * hw, -100.0f * fr, 0.0f, 200.0f}, {d, 50.0f * fr, 0.0f, -2.0f}}, 1.0f);
      }
    }
    emitter->addCargo(squad);
  }
  return emitter;
}

EnemyGroupLeader* DidozidWaves::createTerminators(int32_t count, int32_t onScreen) {
  message(2, TextId::WAVETERMINATORS);
  message(3, TextId::WAVETERMINATORSB);
  zoneBanner(-0.5f * hw, -0.8f * hh, 0.45f * hw, false);
  zoneBanner(0.5f * hw, -0.8f * hh, 0.45f * hw, false);
  return spawnDidozidGroup(count, onScreen);
}

EnemyGroupLeader* DidozidWaves::createGeometry(int32_t shapes, int32_t onScreen, float speed) {
  standardOpening(TextId::WAVEGEOMETRY);
  EnemyGroupLeader* leader = spawn.leader(onScreen);
  int32_t skin = 0;
  for (int32_t i = 0; i < shapes; i++) {
    // The roaming bounds contain the start points set below: x at most 0.75 hw from the middle
    // against 0.8 hw, and y 0.5 hh between -0.1 hh and 0.75 hh.
    RoamingEnemy* shape = spawn.roaming(speed, false, 200.0f, -0.8f * hw, 0.8f * hw, -0.1f * hh, 0.75f * hh);
    EnemySpawner::place(shape, Vec3(thirdsX(i), 0.5f * hh, 0.0f), getF(TWO_PI), 0.0f);
    for (const TriangleSlot& slot : TRIANGLE) {
      Didozid* d = spawn.didozid();
      shape->attachFollower(d);
      d->setBanking(true);
      d->setSkin(skin);
      spawn.path(d, 0.5f, true,
                 {{slot.startX * hw, slot.startY * hh, 0.0f, -200.0f}, {slot.offsetX, slot.offsetY, 0.0f, 200.0f}},
                 1.0f);
    }
    leader->addCargo(shape);
    skin = nextSkin(skin);
  }
  return leader;
}
