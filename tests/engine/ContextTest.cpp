/*
 * Checks a Context's clock, duration, nesting, rendering and pointer. Time comes from
 * setFrameDelta, not from the arguments of tick, which is why the tests pass zeros. During tick
 * and render a context makes itself qov->currentContext for its children and afterwards puts back
 * the one before, which ContextProbe observes from inside.
 */
#include "engine/Context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3dx/d3dx8.h"
#include "support/SceneFixture.h"

namespace {

// Records the current context it sees while ticked and rendered.
class ContextProbe : public QovBase {
public:
  void tick(double time, double dt) override {
    seenInTick = qov->currentContext;
    times.push_back(time);
    QovBase::tick(time, dt);
  }
  void render() override { seenInRender = qov->currentContext; }
  Context* seenInTick = nullptr;
  Context* seenInRender = nullptr;
  std::vector<double> times;
};

class ContextTest : public SceneFixture {};

TEST_F(ContextTest, ClockIsClampedThenScaled) {
  Context context;
  context.timeScale = 2.0;
  // The frame time is limited before it is scaled: 2.0 is cut to 0.5, then doubled to 1.0. The
  // later 0.1 is under the limit and adds 0.2, giving 1.2.
  setFrameDelta(2.0);
  context.tick(0, 0);
  EXPECT_DOUBLE_EQ(1.0, context.time);
  EXPECT_DOUBLE_EQ(1.0, context.dt);
  setFrameDelta(0.1);
  context.tick(0, 0);
  EXPECT_DOUBLE_EQ(1.2, context.time);
}

TEST_F(ContextTest, DurationIsDoneOnlyAfterItIsExceeded) {
  Context context;
  context.duration = 1.5;
  // 0.5 and 1.5 are exact in binary, so three ticks land on the duration without rounding and the
  // fourth exceeds it.
  setFrameDelta(0.5);
  for (int i = 0; i < 3; i++) context.tick(0, 0);
  EXPECT_DOUBLE_EQ(1.5, context.time);
  EXPECT_FALSE(context.bDone) << "landing exactly on the duration is not done";
  context.tick(0, 0);
  EXPECT_TRUE(context.bDone);

  Context unlimited;
  for (int i = 0; i < 100; i++) unlimited.tick(0, 0);
  EXPECT_FALSE(unlimited.bDone);
}

TEST_F(ContextTest, NestedContextsRestoreTheCurrentContext) {
  Context outer;
  auto* inner = new Context;
  auto* probe = new ContextProbe;
  outer.appendChild(inner);
  inner->appendChild(probe);
  auto* background = new ContextProbe;
  // The background is a separate member, not a child, and this test deletes it itself.
  outer.background = background;
  setFrameDelta(0.25);
  outer.tick(0, 0);
  outer.render();
  EXPECT_EQ(inner, probe->seenInTick);
  EXPECT_EQ(inner, probe->seenInRender);
  EXPECT_EQ(nullptr, background->seenInTick) << "the background is outside the context";
  EXPECT_EQ(nullptr, qov->currentContext);
  outer.tick(0, 0);
  // The background sees the values of the previous tick.
  EXPECT_EQ((std::vector<double>{0.0, 0.25}), background->times);
  delete background;
}

TEST_F(ContextTest, RenderKeepsTheViewTransformAndClearsOnlyWithAColour) {
  IDirect3DDevice8* device = graphics->dxDevice;
  D3DXMATRIX before;
  // A view other than the identity shows that render restores the caller's matrix and does not
  // merely reset it.
  D3DXMatrixTranslation(&before, 3, 4, 5);
  device->SetTransform(D3DTS_VIEW, &before);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  Context context;
  // Moving the eye gives the context a view of its own, so one left behind on the device would
  // fail the comparison.
  context.camera->eye = Vec3(50, 60, -400);
  context.camera->tick(0, 0);
  context.render();
  D3DMATRIX after;
  device->GetTransform(D3DTS_VIEW, &after);
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(after)));
  // The index picks row 300, column 400 of the 800-pixel-wide image.
  EXPECT_TRUE(colorNear(grab()[300 * 800 + 400], 0xFF102030, 0)) << "clearColor 0 clears nothing";

  context.clearColor = 0xFF00FF00;
  context.render();
  EXPECT_TRUE(colorNear(grab()[300 * 800 + 400], 0xFF00FF00, 0));
}

TEST_F(ContextTest, PointerFollowsTheCameraAndReportsItsDelta) {
  Context context;
  setFrameDelta(0.1);
  context.tick(0, 0);
  // Without an input service the pointer stands at the lower left screen corner.
  EXPECT_FLOAT_EQ(-400.0f, context.pointer.x);
  EXPECT_FLOAT_EQ(-300.0f, context.pointer.y);
  // The pointer is kept in the camera's world coordinates: shifting lookAt by 10 moves it from
  // -400 to -390 though it stands still on the screen.
  context.camera->lookAt.x += 10;
  context.tick(0, 0);
  EXPECT_FLOAT_EQ(10.0f, context.pointerDelta.x);
  EXPECT_FLOAT_EQ(0.0f, context.pointerDelta.y);
  EXPECT_FLOAT_EQ(-400.0f, context.prevPointer.x);
}

TEST_F(ContextTest, ContextWithoutCameraSkipsCameraAndPointer) {
  Context context;
  delete context.camera;
  // The context goes on ticking and rendering after the delete, so the pointer must be null for
  // the camera steps to be skipped.
  context.camera = nullptr;
  setFrameDelta(0.1);
  context.tick(0, 0);
  context.render();
  // The pointer stays at zero, not at the screen corner, while the clock still advances.
  EXPECT_EQ(Vec3(), context.pointer);
  EXPECT_DOUBLE_EQ(0.1, context.time);
}

}  // namespace
