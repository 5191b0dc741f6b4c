/*
 * Checks how a renderable turns its transform into a radius, matrices, visibility and device
 * states, and what finally reaches the screen. The early tests set fields by hand and call single
 * steps such as updateVisual or calcVisibility; the last two render a whole context and compare
 * grabbed pixels. World coordinates have their origin in the middle of an 800 x 600 view with y
 * pointing up, so the visible range is -400..400 by -300..300.
 */
#include "graphics/Renderable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/MosaicTexture.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"
#include "support/SceneFixture.h"

namespace {

class RenderableTest : public SceneFixture {
protected:
  // A skin of w x h without texture.
  static Quad* box(float w, float h) {
    // The caller takes over the raw pointer; the tests set bOwnsSkin on the renderable before
    // handing it to setSkin.
    auto* quad = new Quad;
    quad->setSize(w, h);
    return quad;
  }
  // Fails when f returns normally or when the message lacks the text. An exception of another type
  // is not caught here and ends the test.
  static void expectFatal(const std::function<void()>& f, const std::string& text) {
    try {
      f();
      ADD_FAILURE() << "no fatal error: " << text;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(text)) << e.what();
    }
  }
};

TEST_F(RenderableTest, RadiusFollowsScaleRotationThenStretch) {
  Renderable r;
  r.bOwnsSkin = 1;
  r.setSkin(box(10, 10));
  r.scale = Vec3(2, 2, 1);
  r.rotation.z = 0.7f;
  // Scaling gives half extents of 10 and 10, hence sqrt(100 + 100); the rotation does not change
  // that length.
  r.updateVisual();
  EXPECT_NEAR(std::sqrt(200.0f), r.radius, 1e-3);

  Renderable s;
  s.bOwnsSkin = 1;
  s.setSkin(box(10, 2));
  s.rotation.z = std::numbers::pi_v<float> / 2;
  // Half extents 5 and 1 become 1 and 5 after the quarter turn, and the stretch doubles x:
  // sqrt(2*2 + 5*5) = sqrt(29). Stretching before rotating would give sqrt(101).
  s.stretch = Vec3(2, 1, 1);
  s.updateVisual();
  EXPECT_NEAR(std::sqrt(29.0f), s.radius, 1e-3);
}

TEST_F(RenderableTest, TransformOrderOriginScaleRotationStretchPosition) {
  Renderable r;
  r.bOwnsSkin = 1;
  r.setSkin(box(10, 10));
  r.pSkin->origin = Vec3(1, 0, 0);
  r.scale = Vec3(2, 2, 1);
  r.rotation.z = std::numbers::pi_v<float> / 2;
  // The factor 3 shows the order: after the rotation x is 0, so it has no effect. Applied before
  // the rotation it would move y to 26.
  r.stretch = Vec3(3, 1, 1);
  r.position = Vec3(10, 20, 0);
  r.updateVisual();
  Vec3 out;
  r.local2world(out, Vec3(2, 0, 0));  // (2-1)*2 = 2 -> rotated (0, 2) -> stretched (0, 2) -> + position
  EXPECT_NEAR(10.0f, out.x, 1e-4);
  EXPECT_NEAR(22.0f, out.y, 1e-4);
  r.setScale(3);
  EXPECT_EQ(Vec3(3, 3, 1), r.scale);
}

TEST_F(RenderableTest, CollisionThresholdIsStrict) {
  Renderable a, b;
  a.radius = b.radius = 10;
  // The radii add up to 20, so a distance of exactly 20 is no collision. Centres and radii are set
  // directly, without updateVisual.
  a.worldCentre = Vec3(0, 0, 0);
  b.worldCentre = Vec3(20, 0, 0);
  EXPECT_FALSE(a.collide(&b));
  b.worldCentre = Vec3(19.99f, 0, 0);
  EXPECT_TRUE(a.collide(&b));
  b.collisionSensitivity = 0.5f;
  EXPECT_FALSE(a.collide(&b));
  EXPECT_TRUE(a.isPointInsideBounds(9.99f, 0, 0));
  EXPECT_FALSE(a.isPointInsideBounds(10, 0, 0));
  b.bSkipVisibility = 1;
  expectFatal([&] { a.collide(&b); }, "!bSkipVisibility && !other->bSkipVisibility");
}

TEST_F(RenderableTest, PointerTestsNeedTheInverse) {
  Renderable r;
  r.bOwnsSkin = 1;
  r.setSkin(box(10, 10));
  Vec3 out;
  // Without the inverse matrix a conversion is fatal, but isUnderPointer just answers false.
  expectFatal([&] { r.world2local(out, Vec3()); }, "bHasInvXform");
  EXPECT_FALSE(r.isUnderPointer());
  r.bHasInvXform = 1;
  r.setPosition(100, 0, 0);
  // Local point (-4, -5): the lower edge belongs to the skin. Local x = 5, tested next, is the
  // right edge and does not.
  EXPECT_TRUE(r.isPointInsideSkin(96, -5, 0));
  EXPECT_FALSE(r.isPointInsideSkin(105, 0, 0));
  // A zero scale makes the matrix singular, so no inverse exists.
  r.scale = Vec3(0, 1, 1);
  expectFatal([&] { r.updateVisual(); }, "Matrix inversion failed.");
}

TEST_F(RenderableTest, UnderPointerUsesTheContextPointer) {
  Context context;
  auto* r = new Renderable;
  context.appendChild(r);
  r->bOwnsSkin = 1;
  r->bHasInvXform = 1;
  r->setSkin(box(20, 20));
  // The skin covers x -405..-385 and y -305..-285, which includes the pointer's corner.
  r->setPosition(-395, -295, 0);
  setFrameDelta(0.1);
  context.tick(0, 0);  // pointer (-400, -300): the lower left corner
  EXPECT_TRUE(r->isUnderPointer());
  r->setPosition(0, 0, 0);
  EXPECT_FALSE(r->isUnderPointer());
}

TEST_F(RenderableTest, CullingCountsTouchingEdgesAsVisible) {
  Context context;
  t.engine->currentContext = &context;
  Renderable r;
  r.radius = 10;
  struct Case { float x, y; bool visible; };
  // At x = -410 the radius of 10 just reaches the view edge at -400; at -410.5 it ends half a unit
  // short.
  for (Case c : {Case{-410, 0, true}, {-410.5f, 0, false}, {410, 0, true}, {0, 310, true}, {0, -310.5f, false}}) {
    r.worldCentre = Vec3(c.x, c.y, 0);
    r.calcVisibility();
    EXPECT_EQ(c.visible, r.bVisible != 0) << c.x << ", " << c.y;
  }
  // The last case left the object out of view and invisible, so a true result can only come from
  // the flag.
  r.bSkipVisibility = 1;
  r.calcVisibility();
  EXPECT_TRUE(r.bVisible);
}

TEST_F(RenderableTest, ColorStatesFollowTheColour) {
  Renderable r;
  struct Case { uint32_t color; DWORD colorOp, alphaOp; };
  // Modulation is chosen separately for colour and alpha, and only where that part of the value is
  // not full: 0x80FFFFFF needs it for alpha, 0xFFFF0000 for colour.
  for (Case c : {Case{0xFFFFFFFF, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1}, {0x80FFFFFF, D3DTOP_SELECTARG1, D3DTOP_MODULATE},
                 {0xFFFF0000, D3DTOP_MODULATE, D3DTOP_SELECTARG1}}) {
    r.color = c.color;
    r.setColorStates();
    DWORD colorOp = 0, alphaOp = 0;
    graphics->dxDevice->GetTextureStageState(0, D3DTSS_COLOROP, &colorOp);
    graphics->dxDevice->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    EXPECT_EQ(c.colorOp, colorOp) << std::hex << c.color;
    EXPECT_EQ(c.alphaOp, alphaOp) << std::hex << c.color;
  }
}

TEST_F(RenderableTest, DebugCirclesAndHiddenObjects) {
  Renderable r;
  r.bOwnsSkin = 1;
  r.setSkin(box(10, 10));
  t.engine->debugLevel = 0x30;
  r.render();
  EXPECT_EQ(4 + 64 + 68, t.engine->frameStats[Qov::STAT_VERTICES]);
  EXPECT_EQ(0x30, t.engine->debugLevel) << "restored";
  // The count stays at 1 from the first call: a hidden object leaves render before it is counted.
  r.bHidden = 1;
  r.render();
  EXPECT_EQ(1, t.engine->frameStats[Qov::STAT_RENDERABLES_CONSIDERED]);
}

// Picture: a 16 x 16 red sprite at (100, 50) covers screen pixels 492..507 x 242..257.
TEST_F(RenderableTest, SpriteLandsOnTheExpectedPixels) {
  // Declared before the context and therefore destroyed after it, so the frame the sprite borrows
  // stays valid while the context exists.
  Texture texture(16, 16);
  MemoryImageFile red(16, 16);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) red.pixel(x, y) = UColor(0xFFFF0000);
  texture.copyImageData(&red, nullptr, nullptr);
  Context context;
  context.clearColor = 0xFF000000;
  auto* sprite = new Renderable;
  context.appendChild(sprite);
  sprite->setSkin(texture.frames[0]);
  sprite->setPosition(100, 50, 0);
  context.render();
  std::vector<uint32_t> pixels = grab();
  auto at = [&](int x, int y) { return pixels[y * 800 + x]; };
  for (int y : {242, 250, 257})
    for (int x : {492, 500, 507}) EXPECT_TRUE(colorNear(at(x, y), 0xFFFF0000, 0)) << x << ", " << y;
  // One pixel beyond each side must still be background, which catches a shift or a blurred edge.
  for (auto [x, y] : {std::pair{491, 250}, {508, 250}, {500, 241}, {500, 258}})
    EXPECT_TRUE(colorNear(at(x, y), 0xFF000000, 0)) << x << ", " << y;
}

// Picture: a uniform image cut into three cells and filtered bilinearly shows no seam.
TEST_F(RenderableTest, MosaicShowsNoSeamAcrossCells) {
  // Has to be set before the texture loads, because it is what splits the 600-pixel width into
  // three cells.
  graphics->bSimulate256x256TextureHW = true;
  graphics->bBilinearFilter = true;
  graphics->setGlobalRenderState();
  Texture texture(writeImage("seam.tga", 600, 40, [](int, int) { return 0xFF20C040u; }), 0);
  ASSERT_EQ(3u, texture.subTextures->countChildren());
  Context context;
  context.clearColor = 0xFF000000;
  auto* sprite = new Renderable;
  context.appendChild(sprite);
  sprite->setSkin(texture.frames[0]);
  sprite->setPosition(0.3f, 0.4f, 0);  // off the pixel grid, so that filtering mixes neighbours
  context.render();
  std::vector<uint32_t> pixels = grab();
  // The sprite spans about x 100..700, so this range avoids its outer edges but crosses the cell
  // joins near 354 and 608. The tolerance of 3 allows for rounding in the filter.
  for (int x = 110; x < 690; x++) ASSERT_TRUE(colorNear(pixels[300 * 800 + x], 0xFF20C040, 3)) << "x " << x;
}

}  // namespace
