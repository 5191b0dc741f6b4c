// Didozid pattern waves: entries and exits just outside the view, the acrobatics' shift, the
// carousel's rings and its limit, the didozid "wave" columns and the geometry's start points.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/RoamingEnemy.h"
#include "engine/ErrorManager.h"
#include "game/DidozidWaves.h"
#include "support/WaveFixture.h"

namespace {

// Builds DidozidWaves patterns on the server and checks where their enemies start and end.
// newOnServer runs a builder and returns the new enemies of the class asked for. Flying ones are
// measured with pathsOf and pathPoint, where u = 0 is the entry and u = 1 the end of the path; the
// others by their statePosition. Several tests index the returned vector, so they depend on the
// order in which the enemies come back.
class DidozidWavesTest : public WaveFixture {};

TEST_F(DidozidWavesTest, PatternsEnterAndLeaveJustOutsideTheView) {
  using Build = void (*)(DidozidWaves&);
  struct Case {
    const char* what;
    // Only a lambda without captures converts to this plain function pointer, so each case carries
    // its arguments in its own body.
    Build build;
  };
  const Case cases[] = {
      {"acrobatics", [](DidozidWaves& b) { b.createAcrobatics(3, 250.0f, false, false); }},
      {"acrobatics flipped", [](DidozidWaves& b) { b.createAcrobatics(3, 250.0f, true, false); }},
      {"surrounded", [](DidozidWaves& b) { b.createSurrounded(2, 250.0f); }},
      {"harmonics", [](DidozidWaves& b) { b.createHarmonics(1); }},
  };
  for (const Case& c : cases) {
    std::vector<Enemy*> made = newOnServer(&Didozid::classRecord, [&](GameController* gc, EnemySpawner& s) {
      DidozidWaves b(gc, s);
      c.build(b);
    });
    // An empty result would skip the loop below and let the case pass unchecked.
    ASSERT_FALSE(made.empty()) << c.what;
    for (Enemy* e : made) {
      std::vector<MoverPath*> paths = pathsOf(e);
      ASSERT_EQ(paths.size(), 1u) << c.what;
      EXPECT_TRUE(e->motionController->bDieWhenDone) << c.what;
      for (float u : {0.0f, 1.0f}) {
        const float f = outside(pathPoint(paths[0], u));
        EXPECT_GE(f, 1.1f - 1e-3f) << c.what << " u=" << u;
        EXPECT_LE(f, 1.3f + 1e-3f) << c.what << " u=" << u;
      }
    }
  }
}

TEST_F(DidozidWavesTest, DoubleFlippedAcrobaticsShiftRight) {
  std::vector<Enemy*> plain = newOnServer(&Didozid::classRecord, [](GameController* gc, EnemySpawner& s) {
    DidozidWaves(gc, s).createAcrobatics(1, 250.0f, false, false);
  });
  std::vector<Enemy*> both = newOnServer(&Didozid::classRecord, [](GameController* gc, EnemySpawner& s) {
    DidozidWaves(gc, s).createAcrobatics(1, 250.0f, true, true);
  });
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(both.size(), 4u);
  // Flipping both axes mirrors through the centre; the pair then sits 50 to the right.
  for (size_t i = 0; i < 4; i++) {
    // The two waves are paired by index, so both calls must yield their four enemies in the same
    // order. A plain start at (100, -40) calls for a flipped one at (-50, 40).
    const Vec3 a = pathPoint(pathsOf(plain[i])[0], 0.0f), b = pathPoint(pathsOf(both[i])[0], 0.0f);
    EXPECT_NEAR(b.x, -a.x + 50.0f, 1e-2f) << i;
    EXPECT_NEAR(b.y, -a.y, 1e-2f) << i;
  }
}

TEST_F(DidozidWavesTest, CarouselRingsGrowOutwardsAndStopAtFour) {
  std::vector<Enemy*> made = newOnServer(&Didozid::classRecord, [](GameController* gc, EnemySpawner& s) {
    DidozidWaves(gc, s).createGreatBall(4, 1);
  });
  ASSERT_EQ(made.size(), 8u + 12u + 16u + 20u);
  // Index of the current ring's first enemy: 0, 8, 20, then 36, as the rings hold 8, 12, 16 and
  // 20.
  size_t first = 0;
  for (int ring = 0; ring < 4; ring++) {
    const size_t n = 8 + 4 * ring;
    for (size_t k = first; k < first + n; k++) {
      const Vec3 slot = pathPoint(pathsOf(made[k])[0], 1.0f);
      EXPECT_NEAR(std::hypot(slot.x, slot.y), 100.0f + 50.0f * ring, 0.05f) << ring;
      // The rings' skins are 0, 3, 6 and 9. An enemy without an ordinary skin is held to the
      // radius alone.
      if (hasOrdinarySkin(made[k])) {
        EXPECT_EQ(static_cast<Didozid*>(made[k])->skin, 3 * ring);
      }
    }
    first += n;
  }
  // Four rings are the limit; the error for a fifth has to pass out through onServer to be seen
  // here.
  EXPECT_THROW(onServer([](GameController* gc, EnemySpawner& s) { DidozidWaves(gc, s).createGreatBall(5, 1); }),
               FatalError);
}

TEST_F(DidozidWavesTest, WaveColumnsFollowTheirPhase) {
  std::vector<Enemy*> columns;
  // The class is compared for equality, not with isDerivedFrom, so subclasses of PathEnemy are
  // dropped from the columns.
  for (Enemy* e : newOnServer(&PathEnemy::classRecord, [](GameController* gc, EnemySpawner& s) {
         DidozidWaves(gc, s).createDidozidWave(25, 1.0f, 75.0f, 7.853982f);
       }))
    if (e->getClass() == &PathEnemy::classRecord) columns.push_back(e);  // not the emitter
  // This has to stop the test on a wrong count, since front() and back() are undefined on an empty
  // vector.
  ASSERT_EQ(columns.size(), 25u);
  EXPECT_NEAR(columns.front()->motionController->statePosition.x, 320.0f, 1e-3f);
  EXPECT_NEAR(columns.back()->motionController->statePosition.x, 0.0f, 1e-3f);
  EXPECT_NEAR(columns.front()->motionController->statePosition.y, 330.0f, 1e-3f);
  EXPECT_EQ(columns.front()->countChildren(), 1u);
  EXPECT_EQ(columns.back()->countChildren(), 4u);
}

TEST_F(DidozidWavesTest, GeometryShapesStartInThirds) {
  std::vector<Enemy*> shapes = newOnServer(&RoamingEnemy::classRecord, [](GameController* gc, EnemySpawner& s) {
    DidozidWaves(gc, s).createGeometry(7, 3, 100.0f);
  });
  ASSERT_EQ(shapes.size(), 7u);
  // The three places repeat with the index modulo 3, so the seventh shape is back at -300.
  const float x[7] = {-300.0f, 0.0f, 300.0f, -300.0f, 0.0f, 300.0f, -300.0f};
  for (size_t i = 0; i < 7; i++) EXPECT_NEAR(shapes[i]->motionController->statePosition.x, x[i], 1e-3f) << i;
}

}  // namespace
