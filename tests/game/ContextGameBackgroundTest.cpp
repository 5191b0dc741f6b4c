// The game's backdrop: scroll velocity and hyperspace fade ease over four seconds on clients,
// the camera's y wraps at 762, and the server's copy never moves.
#include <gtest/gtest.h>

#include "game/ContextGameBackground.h"
#include "graphics/CameraMover.h"
#include "graphics/Renderable.h"
#include "support/GameFixture.h"

namespace {

// A sixteenth of a second is exact in binary, so 16 steps make one second and 64 steps the whole
// four-second ease, with no rounding drift in the step counts below.
constexpr double CONTEXT_GAME_BACKGROUND_TEST_DT = 0.0625;

class ContextGameBackgroundTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    buildController();
  }
  ContextGameBackground* clientBg() { return clientGc->background; }
  // The cast is unchecked, so this holds only while the background's camera really is a
  // CameraMover.
  static float cameraY(ContextGameBackground* bg) { return static_cast<CameraMover*>(bg->camera)->moveStart.y; }
};

TEST_F(ContextGameBackgroundTest, VelocityRampsOverFourSecondsAndTheCameraWraps) {
  withRole(server, [&] { serverGc->background->setScroll(0.0f, 350.0f, 0.0f, false); });
  deliver();
  double travelled = 0.0;
  bool wrapped = false;
  float y = cameraY(clientBg());
  for (int i = 1; i <= 160; i++) {  // 10 s
    step(CONTEXT_GAME_BACKGROUND_TEST_DT);
    const float now = cameraY(clientBg());
    ASSERT_LE(now, ContextGameBackground::WRAP_Y);
    ASSERT_GE(now, 0.0f);
    // A full-speed step covers 350 x 0.0625 = 21.875 units, far below WRAP_Y, so a smaller y can
    // only mean one wrap, and adding WRAP_Y back recovers the distance.
    if (now < y) {
      wrapped = true;
      travelled += now + ContextGameBackground::WRAP_Y - y;
    } else {
      travelled += now - y;
    }
    y = now;
    if (i == 32) {
      EXPECT_NEAR(clientBg()->scrollVelocity.value.y, 175.0f, 1e-3f);
    }
    if (i == 64) {
      // The ideal area is 350 x 4 / 2 = 700; summing whole steps by their end velocity gives about
      // 710.9, hence the tolerance of 12.
      EXPECT_NEAR(travelled, 700.0, 12.0);  // the ramp's area, frame by frame
    }
  }
  EXPECT_TRUE(wrapped);
  EXPECT_FLOAT_EQ(clientBg()->scrollVelocity.value.y, 350.0f);
  EXPECT_NEAR(travelled, 700.0 + 350.0 * 6.0, 12.0);
  // The server's copy has neither moved nor received the call.
  EXPECT_EQ(cameraY(serverGc->background), 0.0f);
  EXPECT_EQ(serverGc->background->scrollVelocity.value.y, 0.0f);
}

TEST_F(ContextGameBackgroundTest, OneLongStepWrapsOncePerTick) {
  // Setting the value directly skips the ramp, so a 0.1 s tick moves the full 2000 units and,
  // after one wrap, leaves 1238.
  clientBg()->scrollVelocity.set(Vec3(0.0f, 20000.0f, 0.0f));
  withRole(client, [&] { clientBg()->tickContents(0.0, 0.1); });
  EXPECT_FLOAT_EQ(cameraY(clientBg()), 2000.0f - ContextGameBackground::WRAP_Y);
  // With no velocity, the second tick's change comes from the wrap alone: 1238 - 762 = 476.
  clientBg()->scrollVelocity.set(Vec3());
  withRole(client, [&] { clientBg()->tickContents(0.0, 0.1); });
  EXPECT_FLOAT_EQ(cameraY(clientBg()), 2000.0f - 2.0f * ContextGameBackground::WRAP_Y);
}

TEST_F(ContextGameBackgroundTest, HyperspaceFadesInAndBackOut) {
  ASSERT_NE(clientBg()->hyperspaceLayer, nullptr);
  EXPECT_EQ(serverGc->background->hyperspaceLayer, nullptr);  // the server draws no hyperspace
  EXPECT_EQ(clientBg()->hyperspaceLayer->color.getA(), 0);
  withRole(server, [&] { serverGc->background->setScroll(0.0f, 0.0f, 0.0f, true); });
  deliver();
  for (int i = 0; i < 32; i++) step(CONTEXT_GAME_BACKGROUND_TEST_DT);
  // Halfway through the fade, 255 x 0.5 = 127.5 is cut down to 127.
  EXPECT_EQ(clientBg()->hyperspaceLayer->color.getA(), 127);
  for (int i = 0; i < 32; i++) step(CONTEXT_GAME_BACKGROUND_TEST_DT);
  EXPECT_EQ(clientBg()->hyperspaceLayer->color.getA(), 255);
  withRole(server, [&] { serverGc->background->setScroll(0.0f, 0.0f, 0.0f, false); });
  deliver();
  for (int i = 0; i < 16; i++) step(CONTEXT_GAME_BACKGROUND_TEST_DT);
  // One second into the fade out, three quarters remain: 255 x 0.75 = 191.25, stored as 191.
  EXPECT_EQ(clientBg()->hyperspaceLayer->color.getA(), 191);
}

}  // namespace
