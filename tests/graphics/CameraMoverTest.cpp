/*
 * Steps a camera mover by hand and checks its eye, look-at point, roll and remaining keyframes
 * after each step. Keyframes are queued as children of the mover, and the second argument of
 * `update` is the elapsed time in seconds. The last test reaches the mover through its blender
 * context instead.
 */
#include "graphics/CameraMover.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ContextBlender.h"
#include "graphics/CameraMove.h"
#include "support/SceneFixture.h"

namespace {

class CameraMoverTest : public SceneFixture {
protected:
  // The mover deletes a finished move once a later one finishes, so the returned pointer must not
  // be used after that. Linear easing keeps expected positions proportional to time.
  static CameraMove* move(CameraMover& mover, Vec3 target, double duration, double delay) {
    auto* m = new CameraMove;
    m->eye = target;
    m->duration = duration;
    m->delay = delay;
    m->easing = 0;  // linear
    mover.appendChild(m);
    return m;
  }
};

TEST_F(CameraMoverTest, WithoutKeyframesStaysAtMoveStart) {
  CameraMover mover;
  mover.update(0, 0.5);
  EXPECT_EQ(mover.moveStart, mover.eye);
  EXPECT_FLOAT_EQ(mover.eye.x + 0.5f, mover.snappedEye.x) << "texel alignment, no truncation";
}

TEST_F(CameraMoverTest, KeyframesPlayInOrderAndTheFinishedOneIsDropped) {
  CameraMover mover;
  mover.moveStart = Vec3(0, 0, -400);
  move(mover, Vec3(100, 0, -400), 1.0, 0.0);
  move(mover, Vec3(100, 60, -400), 1.0, 1.0);
  mover.update(0, 0.5);
  EXPECT_FLOAT_EQ(50.0f, mover.eye.x);
  EXPECT_FLOAT_EQ(0.0f, mover.eye.y) << "B waits";
  mover.update(0, 0.5);
  EXPECT_FLOAT_EQ(100.0f, mover.eye.x);
  EXPECT_FLOAT_EQ(0.0f, mover.eye.y) << "B's delay has just run out";
  mover.update(0, 0.5);
  // B's delay ran alongside A, so B starts at 1.0 s; at 1.5 s it is half way from 0 to 60.
  EXPECT_FLOAT_EQ(30.0f, mover.eye.y);
  EXPECT_FLOAT_EQ(mover.eye.y - 0.5f, mover.snappedEye.y) << "texel alignment, no truncation";
  EXPECT_EQ(2u, mover.countChildren());
  mover.update(0, 0.5);
  EXPECT_EQ(Vec3(100, 60, -400), mover.eye);
  EXPECT_FLOAT_EQ(60.0f, mover.lookAt.y);
  EXPECT_EQ(1u, mover.countChildren()) << "A is deleted once B finishes";
  mover.update(0, 0.5);
  EXPECT_EQ(Vec3(100, 60, -400), mover.eye) << "the last keyframe holds the camera";
}

TEST_F(CameraMoverTest, ShakeEnvelope) {
  CameraMover mover;
  mover.shake(0.1, 0.5);
  mover.update(0, 0.0);
  EXPECT_NEAR(0.05f, mover.roll, 1e-6);
  mover.update(0, 0.1);
  // The swing shrinks with the time left: 0.4 s remain of 0.5, times strength 0.1, times the
  // cosine at 0.1 s.
  EXPECT_NEAR(std::cos(0.1 * 32.0) * 0.4 * 0.1, mover.roll, 1e-6);
  mover.update(0, 1.0);
  EXPECT_NEAR(0.0f, mover.roll, 1e-6);
  mover.roll = 0.3f;
  mover.update(0, 0.1);
  EXPECT_FLOAT_EQ(0.3f, mover.roll) << "left alone after the shake";
}

TEST_F(CameraMoverTest, JumpToDropsTheQueue) {
  CameraMover mover;
  move(mover, Vec3(100, 0, -400), 1.0, 0.0);
  move(mover, Vec3(200, 0, -400), 1.0, 0.5);
  mover.update(0, 0.3);
  mover.jumpTo(-50, 25, -300);
  EXPECT_EQ(0u, mover.countChildren());
  // A surviving move would pull the eye away during this further step.
  mover.update(0, 0.3);
  EXPECT_EQ(Vec3(-50, 25, -300), mover.eye);
  EXPECT_FLOAT_EQ(25.0f, mover.lookAt.y);
}

TEST_F(CameraMoverTest, BlenderContextDrivesItsMover) {
  ContextBlender blender;
  auto* mover = dynamic_cast<CameraMover*>(blender.camera);
  ASSERT_NE(nullptr, mover);
  move(*mover, Vec3(80, 0, -400), 1.0, 0.0);
  // The tick gets zeros, so the step comes from here: a quarter of the one-second move to 80 gives
  // 20.
  setFrameDelta(0.25);
  blender.tick(0, 0);
  EXPECT_FLOAT_EQ(20.0f, mover->eye.x - mover->moveStart.x + 0.0f);
}

}  // namespace
