// A pause belongs to the player who opened it: when that player leaves the game, the pause
// closes for everybody else; when another player leaves, it stays.
#include <gtest/gtest.h>

#include "support/HostileTraffic.h"

namespace {

class PauseOpenerTest : public HostileTraffic {
protected:
  // The pause key of the role's player, as its controls deliver it to the server.
  void pressPause(NetRole* role) {
    onServer([&] {
      for (BasicLinkIterator it(serverRoot()->playerInfoList); !it.bEnd; it.next())
        if (auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current)); pi && pi->hostUID == role->hostUID) {
          pi->keyCode = MyRootObject::KEY_ESCAPE;
          pi->lastControlsFrame = static_cast<int32_t>(qov->frameNumber + 1);
        }
    });
    frame();
  }
};

TEST_F(PauseOpenerTest, APauseClosesWhenItsOpenerLeaves) {
  for (bool bOpenerLeaves : {true, false}) {
    SCOPED_TRACE(bOpenerLeaves ? "the opener leaves" : "the other player leaves");
    startGame(ContextNetManager::GAME_DOUBLE);
    pressPause(bOpenerLeaves ? static_cast<NetRole*>(manager->client2) : manager->client);
    frames(10);
    ASSERT_NE(serverRoot()->contextOverlay, nullptr);
    ASSERT_NE(clientRoot()->contextOverlay, nullptr);
    delete manager->client2;  // the second player leaves (its disconnect notice goes out)
    manager->client2 = nullptr;
    frames(20);
    ASSERT_EQ(serverRoot()->countPlayers(), 1);
    EXPECT_EQ(serverRoot()->contextOverlay == nullptr, bOpenerLeaves);
    EXPECT_EQ(clientRoot()->contextOverlay == nullptr, bOpenerLeaves);
    endGame();
  }
}

}  // namespace
