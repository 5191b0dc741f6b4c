/*
 * Checks how the camera snaps its eye and target to whole units, converts between screen and
 * world, sizes the visible rectangle at a depth and sets the device's view matrix.
 */
#include "engine/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx/d3dx8.h"
#include "support/SceneFixture.h"

namespace {

class CameraTest : public SceneFixture {};

TEST_F(CameraTest, SnapsTowardZeroPlusTexelAlignment) {
  Camera camera;
  EXPECT_FLOAT_EQ(-400.0f, camera.eye.z);
  EXPECT_FLOAT_EQ(0.5f, camera.snappedEye.x) << "the constructor snaps at once";
  camera.eye = Vec3(-3.7f, 2.9f, -400.0f);
  camera.lookAt = Vec3(7.99f, -0.5f, 0.0f);
  camera.tick(0, 0);
  // The fraction is cut off toward zero, then x gains 0.5 and y loses 0.5: -3.7 becomes -3 and
  // then -2.5, 2.9 becomes 2 and then 1.5. z is not snapped.
  EXPECT_FLOAT_EQ(-3.0f + 0.5f, camera.snappedEye.x);
  EXPECT_FLOAT_EQ(2.0f - 0.5f, camera.snappedEye.y);
  EXPECT_FLOAT_EQ(-400.0f, camera.snappedEye.z);
  EXPECT_FLOAT_EQ(7.0f + 0.5f, camera.snappedLookAt.x);
  EXPECT_FLOAT_EQ(0.0f - 0.5f, camera.snappedLookAt.y);
}

TEST_F(CameraTest, ScreenAndWorldConvertBothWays) {
  Camera camera;
  Vec3 world, screen;
  camera.screenToWorld(world, 0, 0, 0);
  EXPECT_EQ(Vec3(-400, -300, 0), world);
  camera.worldToScreen(screen, world.x, world.y, world.z);
  EXPECT_EQ(Vec3(0, 0, 0), screen);
  camera.screenToWorld(world, 800, 600, 0);
  EXPECT_EQ(Vec3(400, 300, 0), world);
  camera.lookAt = Vec3(100, 50, 0);
  camera.screenToWorld(world, 400, 300, 0);
  EXPECT_EQ(Vec3(100, 50, 0), world);
}

TEST_F(CameraTest, ViewRectAtDepth) {
  Camera camera;
  Rect r;
  camera.getViewRect(r, 0);
  EXPECT_FLOAT_EQ(-400, r.left);
  EXPECT_FLOAT_EQ(300, r.top);
  EXPECT_FLOAT_EQ(400, r.right);
  EXPECT_FLOAT_EQ(-300, r.bottom);
  camera.getViewRect(r, 400);
  // The eye sits at z = -400, so depth 400 is twice as far away as depth 0 and the half width
  // doubles from 400 to 800.
  EXPECT_FLOAT_EQ(800, r.right);
  EXPECT_FLOAT_EQ(-600, r.bottom);
}

TEST_F(CameraTest, RenderSetsTheLookAtViewWithRoll) {
  Camera camera;
  camera.eye = Vec3(10, 20, -400);
  camera.lookAt = Vec3(10, 20, 0);
  camera.roll = 0.5f;
  camera.tick(0, 0);
  camera.render();
  D3DXVECTOR3 eye(10.5f, 19.5f, -400), at(10.5f, 19.5f, 0), up(std::sin(0.5f), std::cos(0.5f), 0);
  D3DXMATRIX expected;
  D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
  D3DMATRIX actual;
  graphics->dxDevice->GetTransform(D3DTS_VIEW, &actual);
  // The matrices are compared bit by bit, so the expected one must be built from the snapped
  // positions and the same sine and cosine of the roll.
  EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(actual)));
}

}  // namespace
