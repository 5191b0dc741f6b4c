// Enemy waves: where the crossing kinds start and leave, the missile strike's rows, the square
// dance's groups and skins, the huddle's entry factor and the saucers' speeds.
#include <gtest/gtest.h>

#include <set>

#include "enemies/Didozid.h"
#include "enemies/Enemy.h"
#include "enemies/MoverLine.h"
#include "enemies/RoamingEnemy.h"
#include "game/EnemyWaves.h"
#include "support/WaveFixture.h"

namespace {

// Runs EnemyWaves builders on the server and compares the start, target, speed and skin of what
// they make with expected values. Tests of crossing enemies go through crossing(), which drops the
// carriers, and then read either the single path or the line found by firstLine(). The square
// dance and the huddle call newOnServer directly, because they need the carriers themselves or
// only the didozids. Expected coordinates are written as factors of 400 across and 300 up, or as
// their products.
class EnemyWavesTest : public WaveFixture {
protected:
  // The enemies a builder made, of every class but the carriers and emitters it needs.
  std::vector<Enemy*> crossing(const std::function<void(EnemyWaves&)>& build) {
    std::vector<Enemy*> out;
    // Everything derived from Enemy is requested first and PathEnemy with its subclasses is sorted
    // out afterwards, so a new kind of crosser is included without a change here.
    for (Enemy* e : newOnServer(&Enemy::classRecord, [&](GameController* gc, EnemySpawner& s) {
           EnemyWaves b(gc, s);
           build(b);
         }))
      if (!e->getClass()->isDerivedFrom(&PathEnemy::classRecord)) out.push_back(e);
    return out;
  }
  // Walks the mover's children and returns the first that is a MoverLine or derived from it, or
  // null when there is none. The casts are unchecked: each child has to be a QovBase.
  static MoverLine* firstLine(Enemy* e) {
    for (BasicLink* l = e->motionController->firstChild; l; l = l->next)
      if (auto* o = static_cast<QovBase*>(l); o->getClass()->isDerivedFrom(&MoverLine::classRecord))
        return static_cast<MoverLine*>(o);
    return nullptr;
  }
};

TEST_F(EnemyWavesTest, CrossingKindsStartAndLeaveJustOutsideTheView) {
  struct Case {
    const char* what;
    std::function<void(EnemyWaves&)> build;
  };
  const Case cases[] = {
      {"balloons", [](EnemyWaves& b) { b.createBalloon(6, 1.0f, 50.0f, 100.0f, 0, 3); }},
      {"egg ships", [](EnemyWaves& b) { b.createEggshipsIn(6, 1.0f, 3.0f, 100.0f, 200.0f); }},
      {"fly-by", [](EnemyWaves& b) { b.createEggshipFlyby(6, 2.0f, 150.0f, false); }},
      {"fly-by safe", [](EnemyWaves& b) { b.createEggshipFlyby(5, 2.0f, 150.0f, true); }},
  };
  for (const Case& c : cases) {
    std::vector<Enemy*> made = crossing(c.build);
    ASSERT_FALSE(made.empty()) << c.what;
    for (Enemy* e : made) {
      std::vector<MoverPath*> paths = pathsOf(e);
      // A second path would leave it open which one takes the enemy out of view, and paths[0]
      // below needs at least one.
      ASSERT_EQ(paths.size(), 1u) << c.what;
      for (float u : {0.0f, 1.0f}) {
        const float f = outside(pathPoint(paths[0], u));
        EXPECT_GE(f, 1.1f - 1e-3f) << c.what << " u=" << u;
        EXPECT_LE(f, 1.3f + 1e-3f) << c.what << " u=" << u;
      }
    }
  }
}

TEST_F(EnemyWavesTest, LineCrossersRiseFromBelowToAbove) {
  std::vector<Enemy*> saucers = crossing([](EnemyWaves& b) { b.createSaucers(12, 0.25f, 2.5f, 100.0f, 300.0f); });
  std::vector<Enemy*> drones = crossing([](EnemyWaves& b) { b.createEggDrones(8, 1.0f, 3.0f, 100.0f, 0.5f, 3.0f, 3.0f); });
  ASSERT_EQ(saucers.size(), 12u);
  ASSERT_EQ(drones.size(), 8u);
  // Collects the distinct speeds. The loop below limits them to four values but does not require
  // that each of the four occurs.
  std::set<float> speeds;
  for (Enemy* e : saucers) {
    MoverLine* line = firstLine(e);
    ASSERT_NE(line, nullptr);
    speeds.insert(line->speed);
  }
  // Exact comparison works because these four values have exact float representations; a builder
  // that arrived at 149.99999 would fail.
  for (float s : speeds) EXPECT_TRUE(s == 100.0f || s == 150.0f || s == 200.0f || s == 250.0f) << s;
  for (const auto* group : {&saucers, &drones}) {
    for (Enemy* e : *group) {
      EXPECT_NEAR(e->motionController->statePosition.y, -360.0f, 1e-3f);
      EXPECT_NEAR(firstLine(e)->target.y, 360.0f, 1e-3f);
      EXPECT_TRUE(e->motionController->bDieWhenDone);
    }
  }
}

TEST_F(EnemyWavesTest, MissileStrikeRowsComeAlternatelyFromBothSides) {
  std::vector<Enemy*> rockets = crossing([](EnemyWaves& b) { b.createMissileStrike(17, 0.25f, 300.0f); });
  ASSERT_EQ(rockets.size(), 17u);
  // Even rockets start on the right at x = 520, odd ones on the left at -520. The height falls by
  // 30 per rocket: 225 for the first, 195 for the second, -225 for the sixteenth.
  for (size_t i = 0; i < rockets.size(); i++) {
    const Vec3 p = rockets[i]->motionController->statePosition;
    EXPECT_NEAR(p.x, (i % 2 == 0 ? 1.0f : -1.0f) * 1.3f * 400.0f, 1e-3f) << i;
    EXPECT_NEAR(p.y, (0.75f - 1.5f * static_cast<float>(i) / 15.0f) * 300.0f, 1e-3f) << i;
  }
  // The divisor stays 15 for the seventeenth rocket, so it continues the slope past the sixteenth
  // to y = -255.
  EXPECT_LT(rockets[16]->motionController->statePosition.y, -0.75f * 300.0f);
}

TEST_F(EnemyWavesTest, MissileRainStandsInOneRowAboveTheTop) {
  std::vector<Enemy*> rockets = crossing([](EnemyWaves& b) { b.createMissileRain(12, 0.5f, 250.0f); });
  ASSERT_EQ(rockets.size(), 12u);
  // Twelve rockets leave eleven gaps, so x runs from -360 to 360 in steps of about 65.5.
  for (size_t i = 0; i < 12; i++) {
    const Vec3 p = rockets[i]->motionController->statePosition;
    EXPECT_NEAR(p.x, (-0.9f + 1.8f * static_cast<float>(i) / 11.0f) * 400.0f, 1e-2f) << i;
    EXPECT_NEAR(p.y, 390.0f, 1e-3f) << i;
  }
}

TEST_F(EnemyWavesTest, SquareDanceGroupsStartInThirdsWithTheirSkins) {
  std::vector<Enemy*> carriers;
  for (Enemy* e : newOnServer(&RoamingEnemy::classRecord, [](GameController* gc, EnemySpawner& s) {
         EnemyWaves(gc, s).createSquareDancing(10, 3, 100.0f, 3, 3);
       }))
    carriers.push_back(e);
  ASSERT_EQ(carriers.size(), 10u);
  // Skins rise by 3 per group up to 21; the ninth group then starts again one higher, at 1, and
  // the tenth has 4.
  const int32_t skins[10] = {0, 3, 6, 9, 12, 15, 18, 21, 1, 4};
  for (size_t g = 0; g < 10; g++) {
    const Vec3 p = carriers[g]->motionController->statePosition;
    // Three columns at x = -300, 0 and 300; group 3 shares the place of group 0.
    EXPECT_NEAR(p.x, (-0.75f + 0.75f * static_cast<float>(g % 3)) * 400.0f, 1e-3f) << g;
    EXPECT_NEAR(p.y, 150.0f, 1e-3f) << g;
    size_t members = 0;
    // The dancers hang on their carrier as children, so they are found through its list and not in
    // the vector above.
    for (BasicLink* l = carriers[g]->firstChild; l; l = l->next)
      if (auto* o = static_cast<QovBase*>(l); o->getClass()->isDerivedFrom(&Didozid::classRecord)) {
        if (hasOrdinarySkin(static_cast<Enemy*>(o))) {
          EXPECT_EQ(static_cast<Didozid*>(o)->skin, skins[g]) << g;
        }
        // Counted outside the skin check, so that members with another skin still belong to the
        // nine.
        members++;
      }
    EXPECT_EQ(members, 9u) << g;
  }
}

TEST_F(EnemyWavesTest, AHuddleOfOneEntersFromTheLeftOfTheCentre) {
  std::vector<Enemy*> made = newOnServer(&Didozid::classRecord, [](GameController* gc, EnemySpawner& s) {
    EnemyWaves(gc, s).createHuddle(1, 3, 1, 50.0f);
  });
  ASSERT_EQ(made.size(), 1u);
  MoverPath* path = pathsOf(made[0])[0];
  const Vec3 entry = pathPoint(path, 0.0f), slot = pathPoint(path, 1.0f);
  // The entry is x = -220, a factor of 1.1 on 200 and not on the 400 used for the sides elsewhere.
  EXPECT_NEAR(entry.x, -1.1f * 200.0f, 1e-3f);
  EXPECT_NEAR(entry.y, 330.0f, 1e-3f);
  EXPECT_NEAR(slot.x, 50.0f, 1e-3f);  // angle 0 on the ring
  EXPECT_FLOAT_EQ(path->blendEnd, 1.0f);
}

}  // namespace
