// The real start-up on the generated archive and a solo game drawn on the real OpenGL device:
// once the opening cut-scenes end, watched to the end or skipped scene by scene, the screen
// fade clears and the game shows again a few seconds later.
#include <gtest/gtest.h>

#include <memory>

#include "frontend/ContextManager.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "effects/OverlayStack.h"
#include "game/MyRootObject.h"
#include "net/NetConnection.h"
#include "net/NetRole.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/CRandom.h"
#include "support/ArchiveStartup.h"
#include "support/SteppedGameLoop.h"

namespace {
constexpr double kFrame = 1.0 / 30.0;

class OverlayPictureTest : public ArchiveStartup {
protected:
  ~OverlayPictureTest() override {
    if (bOwnManager) {
      root->removeChild(manager);
      delete manager;
    }
    app.reset();
    loop.reset();
  }

  void takeTheClock() {
    loadEverything();
    ASSERT_FALSE(HasFatalFailure());
    loop = std::make_unique<SteppedGameLoop>(root);
    crtSrand(1);
  }

  // A solo game of a new profile, up to the moment its opening cut-scenes are on.
  void startSoloGame() {
    takeTheClock();
    ASSERT_FALSE(HasFatalFailure());
    app->profileManager->createProfile("Ada");
    app->profileManager->currentProfile = 0;
    auto* menu = new ContextSoloMenu;
    root->addContext(menu);
    frame();
    menu->pNextButton->bClicked = 1;
    frame();
    manager = app->activeNetManager;
    ASSERT_NE(manager, nullptr);
    for (int i = 0; i < 600 && !overlay(); ++i) frame();
    ASSERT_NE(overlay(), nullptr) << "the opening cut-scenes";
  }

  Context* overlay(bool bSecondClient = false) const {
    NetRole* role = !manager ? nullptr : bSecondClient ? manager->client2 : manager->client;
    auto* client = role ? static_cast<MyRootObject*>(role->root) : nullptr;
    return client ? client->contextOverlay : nullptr;
  }

  // One frame: `hit` goes down this frame (0: no key).
  void frame(int hit = 0) { loop->frame(kFrame, {}, hit); }

  // Mean brightness (0..255) of the drawn screen.
  double drawnBrightness() {
    bool ok = false;
    std::unique_ptr<MemoryImageFile> image = loop->drawAndGrab(0xFF000000, &ok);
    EXPECT_TRUE(ok);
    if (!ok) return -1.0;
    double sum = 0.0;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        const UColor c = image->pixel(x, y);
        sum += (c.getR() + c.getG() + c.getB()) / 3.0;
      }
    return sum / (double(image->width) * image->height);
  }

  // Plays until the overlay is gone (bounded by ten simulated minutes), pressing `skip` every
  // 1.5 s when it is not 0; then three seconds of play.
  void playPastTheCutscenes(int skip) {
    for (int i = 0; i < 18000 && overlay(); ++i) frame(skip && i % 45 == 44 ? skip : 0);
    ASSERT_EQ(overlay(), nullptr) << "the cut-scenes ended";
    ASSERT_EQ(manager->state, ContextNetManager::PLAY);
    for (int i = 0; i < 90; ++i) frame();
  }

  // The fade is clear and the screen well above black: brighter by `margin` than the same frame
  // behind a black fade.
  void expectTheScreenShows(double margin) {
    EXPECT_FLOAT_EQ(root->screenWipe->target, 0.0f);
    EXPECT_LT(root->screenWipe->value, 0.05f);
    const double shown = drawnBrightness();
    root->screenWipe->value = 1.0f;
    const double black = drawnBrightness();
    EXPECT_GT(shown, black + margin) << "shown " << shown << ", behind a black fade " << black;
  }
  void expectTheGameShows() { expectTheScreenShows(3.0); }

  std::unique_ptr<SteppedGameLoop> loop;
  std::unique_ptr<NetConnection> standIn;  // a master server that never answers
  ContextNetManager* manager = nullptr;
  bool bOwnManager = false;  // made by the test, not by a menu
};
}  // namespace

TEST_F(OverlayPictureTest, CutscenesWatchedToTheEndGiveTheScreenBack) {
  startSoloGame();
  ASSERT_FALSE(HasFatalFailure());
  playPastTheCutscenes(0);
  ASSERT_FALSE(HasFatalFailure());
  expectTheGameShows();
}

TEST_F(OverlayPictureTest, CutscenesSkippedSceneBySceneGiveTheScreenBack) {
  startSoloGame();
  ASSERT_FALSE(HasFatalFailure());
  const int skipKey = app->hstRecord->keyBindings[HstRecord::KEY_FIRE];
  ASSERT_GT(skipKey, 0);
  playPastTheCutscenes(skipKey);
  ASSERT_FALSE(HasFatalFailure());
  expectTheGameShows();
}

// Two players on one machine: one stack plays, for both; the second player's skip key skips its
// scene, and Escape ends it for both.
TEST_F(OverlayPictureTest, TwoPlayersOnOneMachineShareOneStack) {
  takeTheClock();
  ASSERT_FALSE(HasFatalFailure());
  app->profileManager->createProfile("Ada");
  app->profileManager->currentProfile = 0;
  manager = new ContextNetManager(ContextNetManager::GAME_DOUBLE, false, false);
  bOwnManager = true;
  root->addContext(manager);
  for (int i = 0; i < 600 && !(overlay() && overlay(true)); ++i) frame();
  ASSERT_NE(overlay(), nullptr);
  ASSERT_NE(overlay(true), nullptr);
  auto* shown = dynamic_cast<OverlayStack*>(overlay());
  auto* hidden = dynamic_cast<OverlayStack*>(overlay(true));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  for (int i = 0; i < 45; ++i) frame();
  EXPECT_NE(shown->currentScene(), nullptr);
  EXPECT_EQ(hidden->currentScene(), nullptr) << "the second client plays nothing of its own";
  EXPECT_LT(root->screenWipe->value, 0.5f) << "no hidden copy fades the shown scene out";

  const ContextCutscene* first = shown->currentScene();
  frame(app->hstRecord->keyBindings[HstRecord::KEY_FIRE + 1]);
  EXPECT_NE(shown->currentScene(), first) << "player 2's skip key skips the shared scene";

  for (int i = 0; i < 45; ++i) frame();
  frame(1);  // Escape, once
  for (int i = 0; i < 30 && (overlay() || overlay(true)); ++i) frame();
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(overlay(true), nullptr);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_LT(root->screenWipe->value, 0.05f);
}

// A network game that ends (here: its master server never answers) shows its message list on a
// clear screen, even when a fade to black was under way.
TEST_F(OverlayPictureTest, NetworkGameStopShowsItsMessageList) {
  takeTheClock();
  ASSERT_FALSE(HasFatalFailure());
  standIn = std::make_unique<NetConnection>(NetAddress(0, 0));
  ContextNetManager::masterServerAddress = NetAddress(NetConnection::LOOPBACK_IP, standIn->address.getPort());
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
  bOwnManager = true;
  root->addContext(manager);
  frame();
  root->screenWipe->value = root->screenWipe->target = 1.0f;  // the end of a game faded out
  for (int i = 0; i < 3000 && manager->state != ContextNetManager::STOP; ++i) frame();
  ASSERT_EQ(manager->state, ContextNetManager::STOP);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(root->getTopContext(), manager) << "the message list stays up";
  expectTheScreenShows(0.5);
}
