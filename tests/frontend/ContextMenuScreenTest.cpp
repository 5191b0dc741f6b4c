// Menu screens that fill the screen draw the starfield backdrop first: the engine does not clear
// the frame between screens, so a screen without it shows the last frame of the screen below
// through its gaps, and anything that moves over a gap leaves a trail.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "frontend/ContextCredits.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextOptions.h"
#include "frontend/ContextSoloMenu.h"
#include "graphics/QovGraphics.h"
#include "support/MenuScreenFixture.h"
#include "support/TestEngine.h"

namespace {

constexpr uint32_t kBackdropColour = 0xFF204060, kStaleColour = 0xFFFF0000;

class ContextMenuScreenTest : public MenuScreenFixture {
protected:
  ContextMenuScreenTest() {
    makeProfiles({"Ada"});
    app->backdrop = new Context;  // the application deletes it
    app->backdrop->clearColor = kBackdropColour;
  }
  // The screen stack drawn over a back buffer that still holds an earlier frame, as in the game.
  void renderOverStaleFrame() {
    IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kStaleColour, 1.0f, 0);
    device->BeginScene();
    root->frameRender();
    device->EndScene();
  }

  ScopedEnvironment webHost{"QZ5_WEB_HOST", std::string("127.0.0.1:9")};
};

TEST_F(ContextMenuScreenTest, FullScreenMenusDrawTheBackdropOverTheLastFrame) {
  const struct {
    const char* name;
    std::function<Context*()> make;
  } screens[] = {
      {"options", [] { return new ContextOptions; }},
      {"credits", [] { return new ContextCredits; }},
      {"high scores", [] { return new ContextHighScores; }},
      {"solo menu", [] { return new ContextSoloMenu; }},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    Context* opened = open(screen.make());
    EXPECT_EQ(opened->background, app->backdrop);
    renderOverStaleFrame();
    // The top-left corner holds no item on any of these screens.
    EXPECT_EQ(pixelAt(-390.0f, 290.0f), kBackdropColour & 0x00FFFFFFu);
    opened->bDone = 1;
    frame();
  }
}

}  // namespace
