/*
 * Checks the arithmetic behind two moving backgrounds: the timing and spiral geometry of the
 * screen wipe, and the point where the star tiles begin. The geometry functions fill
 * caller-supplied arrays or references, so they are compared with expected numbers and nothing is
 * drawn.
 */
#include "frontend/ScreenWipe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frontend/Starfield.h"
#include "engine/Rect.h"
#include "graphics/VertexBuffer.h"
#include "support/TestEngine.h"

namespace {

TEST(ScreenWipeTest, ValueFollowsTheTargetAtOneUnitPerSecondAndStops) {
  TestEngine t;
  ScreenWipe wipe;
  wipe.target = 1.0f;
  // Nine steps of 0.1 s give 0.9. The 0.3 s step that follows would reach 1.2 and has to stop at
  // 1.
  for (int i = 0; i < 9; ++i) wipe.tick(0.0, 0.1);
  EXPECT_NEAR(wipe.value, 0.9f, 1e-5f);
  wipe.tick(0.0, 0.3);
  EXPECT_EQ(wipe.value, 1.0f) << "never past the target";
  wipe.tick(0.0, 0.1);
  EXPECT_EQ(wipe.value, 1.0f);
  wipe.target = 0.0f;
  wipe.tick(0.0, 0.25);
  EXPECT_NEAR(wipe.value, 0.75f, 1e-5f);
  wipe.tick(0.0, 5.0);
  EXPECT_EQ(wipe.value, 0.0f);
}

// The arm starts at the corner distance after two turns and winds inwards; the band is opaque,
// each feather strip runs from opaque at the band's edge to clear outside it.
TEST(ScreenWipeTest, ArmWindsInFromTheCornerDistanceWithFeatheredEdges) {
  const float corner = 500.0f;
  for (float value : {0.25f, 0.5f, 1.0f}) {
    Vertex band[ScreenWipe::STRIP_VERTICES], outer[ScreenWipe::STRIP_VERTICES], inner[ScreenWipe::STRIP_VERTICES];
    ScreenWipe::buildArm(value, corner, band, outer, inner);
    float thickness = 150.0f * value;
    // The band is centred on the corner distance: at 0.25 it is 37.5 thick, so its outer edge
    // starts at 518.75.
    EXPECT_NEAR(band[0].x, corner + thickness * 0.5f, 1e-2f) << value;
    EXPECT_NEAR(band[0].y, 0.0f, 1e-2f);
    float a = std::fmin(value / 0.5f, 1.0f);
    // The winding is complete at 0.5. At 0.25, a is 0.5 and the arm ends at two pi, one full turn
    // from its start at four pi.
    float lastAngle = 4.0f * 3.14159265f * (1.0f - a);
    const Vertex& end = band[ScreenWipe::STRIP_VERTICES - 2];
    // atan2() reports angles within half a turn of zero, so the expected angle is folded into the
    // same range.
    EXPECT_NEAR(std::atan2(end.y, end.x), std::remainder(lastAngle, 2.0f * 3.14159265f), 1e-3f) << value;
    // Vertices come in pairs, the outer one at the even index.
    for (int i = 0; i < ScreenWipe::STRIP_VERTICES; i += 2) {
      EXPECT_EQ(band[i].diffuse, 0xFF000000u);
      EXPECT_EQ(band[i + 1].diffuse, 0xFF000000u);
      EXPECT_EQ(outer[i].diffuse >> 24, 0u);
      EXPECT_EQ(outer[i + 1].diffuse, 0xFF000000u);
      EXPECT_EQ(inner[i].diffuse, 0xFF000000u);
      EXPECT_EQ(inner[i + 1].diffuse >> 24, 0u);
      EXPECT_GE(std::hypot(band[i].x, band[i].y) + 1e-3f, std::hypot(band[i + 1].x, band[i + 1].y))
          << "outer edge first";
    }
  }
}

TEST(StarfieldTest, TilesStartOnTheImageGridBelowAndLeftOfTheView) {
  const float w = 100.0f, h = 80.0f;
  struct Case {
    Rect view;
    float x, y;
  } cases[] = {{{-150.0f, 40.0f, 50.0f, -40.0f}, -200.0f, -80.0f},
               {{0.0f, 160.0f, 250.0f, 0.0f}, 0.0f, 0.0f},
               {{30.0f, 300.0f, 330.0f, 90.0f}, 0.0f, 80.0f},
               {{-100.0f, -10.0f, 100.0f, -80.0f}, -200.0f, -160.0f}};
  for (const Case& c : cases) {
    float x = 0.0f, y = 0.0f;
    // Left -150 with width 100 gives -200. A negative edge exactly on the grid still starts one
    // tile earlier, -100 giving -200, while 0 stays 0.
    Starfield::firstTile(c.view, w, h, x, y);
    EXPECT_EQ(x, c.x) << c.view.left;
    EXPECT_EQ(y, c.y) << c.view.bottom;
  }
}

}  // namespace
