// A solo or two-player game whose process stands still for seconds between two frames (a laptop
// suspended, a stopped or swapped-out process) goes on where it stood: the players stay
// connected, the session keeps playing, and the score and what follows it still replicate.
#include <gtest/gtest.h>

#include "support/SoloSession.h"

namespace {

constexpr int64_t STALL_MICROS = 12'000'000;

struct SessionCase {
  const char* name;
  int gameType;
  bool bEmulated;  // the local connection is emulated (the default) or real sockets on 127.0.0.1
  int players;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class SessionStallTest : public SoloSession, public ::testing::WithParamInterface<SessionCase> {
protected:
  PlayerInfo* playerOf(MyRootObject* root) { return root->findPlayerInfoByHostUID(manager->client->hostUID); }
};

TEST_P(SessionStallTest, StalledGameGoesOnWithItsPlayersAndScore) {
  const SessionCase& c = GetParam();
  qov->network->bEmulateLocalhost = c.bEmulated;
  qov->timeKeeper->watchStalls();  // as the frame loop does
  ASSERT_NO_FATAL_FAILURE(startGame(c.gameType));
  ASSERT_EQ(serverRoot()->countPlayers(), c.players);
  onServer([&] { playerOf(serverRoot())->setScore(1200); });
  frames(5);

  clock.micros += STALL_MICROS;
  frames(100);
  ASSERT_EQ(manager->state, ContextNetManager::PLAY);
  ASSERT_EQ(manager->client->quitReason, NetRole::QUIT_NONE);
  ASSERT_EQ(serverRoot()->countPlayers(), c.players);
  EXPECT_EQ(manager->server->getConnectionCount(), c.players);
  ASSERT_NE(playerOf(clientRoot()), nullptr);
  EXPECT_EQ(playerOf(clientRoot())->score, 1200);
  onServer([&] { playerOf(serverRoot())->setScore(1300); });
  frames(5);
  EXPECT_EQ(playerOf(clientRoot())->score, 1300);
  EXPECT_NE(engine.logText().find("The engine stood still for 12."), std::string::npos) << engine.logText();
}

INSTANTIATE_TEST_SUITE_P(
    Stall, SessionStallTest,
    ::testing::Values(SessionCase{"Solo", ContextNetManager::GAME_LOCAL, true, 1},
                      SessionCase{"TwoPlayers", ContextNetManager::GAME_DOUBLE, true, 2},
                      SessionCase{"SoloOnSockets", ContextNetManager::GAME_LOCAL, false, 1}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

}  // namespace
