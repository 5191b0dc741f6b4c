// The pause screen over the game: in network games every other player's pointer with the
// player's name in the player's colour; none in solo games.
#include "effects/ContextPause.h"

#include <gtest/gtest.h>

#include <memory>

#include "effects/CutsceneFixture.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"

namespace {

class ContextPauseTest : public CutsceneFixture {
protected:
  // A role of the given game type with a root, a local player 0 and a remote player 2.
  void startGame(int gameType) {
    role = std::make_unique<NetRole>(gameType, "QZ5", 3.72, "me", 0.05, false);
    role->hostUID = 7;
    auto* gameRoot = new MyRootObject;
    role->registerObject(gameRoot, 1);
    gameRoot->playerInfoList = new QovBase;
    role->registerObject(gameRoot->playerInfoList, 0);
    gameRoot->appendChild(gameRoot->playerInfoList);
    local = player(gameRoot, 0, 7, "me", Vec3(-300.0f, 200.0f, 0.0f));
    remote = player(gameRoot, 2, 9, "you", Vec3(250.0f, 200.0f, 0.0f));
  }
  PlayerInfo* player(MyRootObject* gameRoot, int id, uint32_t host, const char* name, const Vec3& pointer) {
    auto* p = new PlayerInfo;
    role->registerObject(p, 0);
    p->playerID = id;
    p->hostUID = host;
    p->name = name;
    p->pointer = pointer;
    gameRoot->playerInfoList->appendChild(p);
    return p;
  }
  // Pixels of exactly that RGB colour in the square of half size r round (x, y).
  int pixelsOf(uint32_t rgb, float x, float y, int r) {
    bool ok = false;
    std::unique_ptr<MemoryImageFile> image(qov->pQovGraphics->grabBackBuffer(&ok));
    EXPECT_TRUE(ok);
    int n = 0;
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++) {
        const int px = static_cast<int>(x + kHalfWidth) + dx, py = static_cast<int>(kHalfHeight - y) + dy;
        if (px >= 0 && py >= 0 && px < image->width && py < image->height)
          n += (image->pixel(px, py) & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu);
      }
    return n;
  }
  ~ContextPauseTest() override {
    if (pause) {
      screen->removeChild(pause);
      delete pause;
    }
    role.reset();
  }

  std::unique_ptr<NetRole> role;
  PlayerInfo* local = nullptr;
  PlayerInfo* remote = nullptr;
  ContextPause* pause = nullptr;
};

TEST_F(ContextPauseTest, NetworkGameShowsOtherPlayersPointersAndNamesSoloGameNone) {
  struct Case {
    int gameType;
    bool remoteShown, localShown;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, false}, Case{4, true, true}}) {
    startGame(c.gameType);
    pause = add(new ContextPause);
    frame();
    const uint32_t remoteColour = PlayerInfo::playerID2color(remote->playerID);
    const uint32_t localColour = PlayerInfo::playerID2color(local->playerID);
    EXPECT_EQ(pixelsOf(0xFFFFFF, 250.0f, 200.0f, 6) > 0, c.remoteShown) << "pointer, game type " << c.gameType;
    EXPECT_EQ(pixelsOf(remoteColour, 285.0f, 170.0f, 40) > 0, c.remoteShown) << "name, game type " << c.gameType;
    EXPECT_EQ(pixelsOf(0xFFFFFF, -300.0f, 200.0f, 6) > 0, c.localShown) << "own pointer, game type " << c.gameType;
    EXPECT_EQ(pixelsOf(localColour, -265.0f, 170.0f, 40) > 0, c.localShown) << "own name, game type " << c.gameType;
    screen->removeChild(pause);
    delete pause;
    pause = nullptr;
    role.reset();
  }
}

}  // namespace
