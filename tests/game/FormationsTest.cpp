// Formations: the grid cells the sweeps fill (mirrored or not), the column refills and their
// skins, shower starts on the grown view edge and their release spacing, the didozid group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/TimedEmitter.h"
#include "game/Formations.h"
#include "support/WaveFixture.h"

namespace {

// Checks the layouts that Formations builds: grid sweeps, column refills, shower starts and
// emitters, and the didozid group. Sweeps and columns are read from the didozids that newOnServer
// returns. Showers and the group are read from the emitter or leader that the builder returns,
// whose cargo holds the objects still to be released. Those pointers are carried out of the
// onServer lambda by reference and used after it has returned.
class FormationsTest : public WaveFixture {};

// Turns points into whole-number pairs so that they can be compared as a set: small float errors
// vanish (153.333 becomes 153), order does not matter, and duplicates collapse into one.
std::set<std::pair<int, int>> rounded(const std::vector<Vec3>& points) {
  std::set<std::pair<int, int>> out;
  for (const Vec3& p : points) out.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))});
  return out;
}

TEST_F(FormationsTest, SweepsFillEveryGridCellMirroredOrNot) {
  for (bool mirrored : {false, true}) {
    std::vector<Enemy*> made = newOnServer(&Didozid::classRecord, [&](GameController* gc, EnemySpawner& s) {
      Formations(gc, s).createGridSweep(mirrored);
    });
    ASSERT_EQ(made.size(), 32u);
    std::vector<Vec3> ends, cells;
    for (Enemy* e : made) {
      MoverPath* path = pathsOf(e)[0];
      EXPECT_FLOAT_EQ(path->blendEnd, 1.0f);
      ends.push_back(pathPoint(path, 1.0f));
      // The stream enters low on the side it comes from, just outside the view.
      const Vec3 entry = pathPoint(path, 0.0f);
      // The sweep comes in at x = -440, or at 440 when mirrored.
      EXPECT_NEAR(entry.x, (mirrored ? 1.1f : -1.1f) * 400.0f, 1e-2f);
    }
    for (int k = 0; k < 8; k++)
      for (int m = 0; m < 4; m++) {
        Vec3 c = Formations::gridCell(k, m);
        // gridCell knows only the unmirrored grid, so the expected cell is reflected here.
        if (mirrored) c.x = -c.x;
        cells.push_back(c);
      }
    EXPECT_EQ(rounded(ends), rounded(cells)) << mirrored;
  }
  // The comparison above takes its expected cells from gridCell itself and would follow any change
  // to it; these two fixed values pin the grid down.
  EXPECT_NEAR(Formations::gridCell(0, 1).y, 153.333f, 1e-3f);
  EXPECT_NEAR(Formations::gridCell(7, 3).x, 250.0f, 1e-3f);
}

TEST_F(FormationsTest, ColumnRefillsTakeTheNextSkin) {
  // Set before building, because the first skin depends on the planet. The total wave agrees with
  // the other two: 10 * (3 - 1) + 6 + 1 = 27.
  setGame(3, 6, 27);
  std::vector<Enemy*> made = newOnServer(&Didozid::classRecord, [](GameController* gc, EnemySpawner& s) {
    Formations(gc, s).createGridColumns(2);
  });
  ASSERT_EQ(made.size(), 64u);
  const int32_t first = Didozid::skinForPlanet(3);
  // Per column: a group of four, then its refill.
  for (size_t c = 0; c < 8; c++)
    for (size_t i = 0; i < 8; i++)
      if (hasOrdinarySkin(made[c * 8 + i])) {
        // Eight enemies belong to each column, so made[16] to made[19] are the third column's
        // group and made[20] to made[23] its refill. The refill's skin is one higher, but never
        // above 24.
        EXPECT_EQ(static_cast<Didozid*>(made[c * 8 + i])->skin, std::min(first + (i < 4 ? 0 : 1), 24)) << c << "/" << i;
      }
}

TEST_F(FormationsTest, ShowerStartsLieOnTheGrownViewEdge) {
  onServer([](GameController* gc, EnemySpawner& s) {
    Formations f(gc, s);
    const float down = -1.5707964f;
    // Inside the view grown by 50: moved back against the heading to the edge.
    for (float offset : {-400.0f, 0.0f, 250.0f}) {
      const Vec3 p = f.showerStart(offset, down);
      // The edge is the half-height of 300 plus the 50 of growth.
      EXPECT_NEAR(p.y, 350.0f, 1e-2f) << offset;
      // Only the distance from the centre is compared, so the side on which an offset falls is
      // left open.
      EXPECT_NEAR(std::fabs(p.x), std::fabs(offset), 1e-2f) << offset;
    }
    // Outside it: kept.
    const Vec3 far = f.showerStart(-500.0f, 0.0f);
    // With heading 0 the offset runs along y, and -500 already lies beyond the grown edge at -350.
    EXPECT_NEAR(far.x, 0.0f, 1e-3f);
    EXPECT_NEAR(far.y, -500.0f, 1e-3f);
  });
}

TEST_F(FormationsTest, ShowersSpreadTheirObjectsOverTheDuration) {
  TimedEmitter* shower = nullptr;
  onServer([&](GameController* gc, EnemySpawner& s) {
    shower = Formations(gc, s).spawnPresentShower(20, -1.5707964f, 150.0f, 300.0f, 12.0);
  });
  ASSERT_NE(shower, nullptr);
  EXPECT_EQ(shower->cargo->countChildren(), 20u);
  // Twelve seconds shared by 20 objects give 0.6 each; equal limits make the release even.
  EXPECT_DOUBLE_EQ(shower->minInterval, 0.6);
  EXPECT_DOUBLE_EQ(shower->maxInterval, 0.6);
  TimedEmitter* empty = nullptr;
  onServer([&](GameController* gc, EnemySpawner& s) { empty = Formations(gc, s).spawnCometShower(0, 150.0f, 0.4f, 1.0f, 12.0); });
  ASSERT_NE(empty, nullptr);
  // A shower of nothing still returns an emitter, whose cargo may be either null or empty.
  EXPECT_EQ(empty->cargo ? empty->cargo->countChildren() : 0u, 0u);
}

TEST_F(FormationsTest, DidozidGroupWaitsJustOffScreen) {
  EnemyGroupLeader* leader = nullptr;
  onServer([&](GameController* gc, EnemySpawner& s) { leader = Formations(gc, s).spawnDidozidGroup(30, 4); });
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->maxFollowers, 4);
  ASSERT_EQ(leader->cargo->countChildren(), 30u);
  // The members wait in the leader's cargo, so their places are read from its child list.
  for (BasicLink* l = leader->cargo->firstChild; l; l = l->next) {
    auto* member = static_cast<Enemy*>(static_cast<QovBase*>(l));
    EXPECT_NEAR(outside(member->motionController->statePosition), 1.1f, 1e-3f);
  }
}

}  // namespace
