// The galaxy backdrop's glints: "glint:0" sprites in one of eight colours, living 1 to 2 s,
// never culled; the sky flare keeps its white one-second form.
#include <gtest/gtest.h>

#include <set>

#include "effects/CutsceneFixture.h"
#include "effects/GalaxyBackdrop.h"
#include "effects/SmallFlare.h"
#include "graphics/ResourceManager.h"

namespace {

// Measures flares by ticking them alone until they die, then watches a GalaxyBackdrop add them to
// its own child list.
class GalaxyGlintTest : public CutsceneFixture {
protected:
  static Skin* skin(const char* name) { return static_cast<Skin*>(qov->resourceManager->find(name)); }

  // Seconds until the flare marks itself dead, in steps of 1/64 s.
  static double lifeOf(SmallFlare& flare) {
    double life = 0.0;
    // 1/64 is exact in binary, so the sum carries no rounding error and can be compared exactly;
    // the 10 s limit ends the loop for a flare that does not die.
    while (!flare.bDead && life < 10.0) {
      flare.tick(0.0, 1.0 / 64.0);
      life += 1.0 / 64.0;
    }
    return life;
  }
};

TEST_F(GalaxyGlintTest, GlintsTakeOneOfEightColoursAndLiveOneToTwoSeconds) {
  const std::set<uint32_t> palette = {0xFFFF00FF, 0xFF8000FF, 0xFF00FFFF, 0xFF0080FF,
                                      0xFFFF80FF, 0xFFC080FF, 0xFF80FFFF, 0xFF80C0FF};
  std::set<uint32_t> seen;
  double shortest = 10.0, longest = 0.0;
  // 400 draws make it practically certain that each of the eight colours turns up and that the
  // lives come close to both ends of their range.
  for (int i = 0; i < 400; i++) {
    std::unique_ptr<SmallFlare> glint(SmallFlare::glint(10.0f, -20.0f, 0.0f));
    EXPECT_EQ(glint->pSkin, skin("glint:0"));
    EXPECT_TRUE(glint->bSkipVisibility);
    EXPECT_EQ(glint->position.x, 10.0f);
    EXPECT_EQ(glint->position.y, -20.0f);
    EXPECT_EQ(glint->scale.x, 0.0f) << "grows from nothing";
    EXPECT_TRUE(palette.count(uint32_t(glint->color))) << std::hex << uint32_t(glint->color);
    seen.insert(uint32_t(glint->color));
    const double life = lifeOf(*glint);
    shortest = std::min(shortest, life);
    longest = std::max(longest, life);
  }
  EXPECT_EQ(seen, palette);
  EXPECT_GT(shortest, 1.0 - 1e-9);
  // Life is counted in whole steps, so one that ends between two steps reads up to 1/64 s too
  // long.
  EXPECT_LE(longest, 2.0 + 1.0 / 64.0);
  EXPECT_GT(longest, 1.8) << "lives spread over the whole range";
  EXPECT_LT(shortest, 1.2);
}

TEST_F(GalaxyGlintTest, TheSkyFlareStaysWhiteCulledAndOneSecondLong) {
  SmallFlare flare(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(flare.pSkin, skin("flareSmall:2"));
  EXPECT_EQ(uint32_t(flare.color), 0xFFFFFFFFu);
  EXPECT_FALSE(flare.bSkipVisibility);
  // One second is exactly 64 steps.
  EXPECT_DOUBLE_EQ(lifeOf(flare), 1.0);
}

TEST_F(GalaxyGlintTest, TheBackdropMakesGlintsOverThePicture) {
  GalaxyBackdrop backdrop;
  double t = 0.01;
  backdrop.tick(t, 0.01);
  int glints = 0;
  for (int i = 0; i < 200; i++) {
    t += 0.05;
    const uint32_t before = backdrop.countChildren();
    backdrop.tick(t, 0.05);
    // No growth in the child count means no new glint to look at. A glint added on the same tick
    // as another is removed is passed over too, which is harmless because only one has to be seen.
    if (backdrop.countChildren() <= before) continue;
    // New glints are appended, so the latest is the last child.
    auto* glint = dynamic_cast<SmallFlare*>(QovBase::fromLink(backdrop.lastChild));
    ASSERT_NE(glint, nullptr);
    EXPECT_EQ(glint->pSkin, skin("glint:0"));
    EXPECT_TRUE(glint->bSkipVisibility);
    glints++;
  }
  EXPECT_GT(glints, 0);
  // The picture stays the first child, ahead of the glints.
  EXPECT_EQ(static_cast<Renderable*>(QovBase::fromLink(backdrop.firstChild))->pSkin, skin("galaxy:0"));
}

}  // namespace
