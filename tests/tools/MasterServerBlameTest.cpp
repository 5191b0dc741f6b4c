// Whom the master server blames, on the registry's own clock: a failure is put on the one that
// failed, judged by what each did afterwards, and where the lobby cannot tell, on nobody; a
// player that a game of some address failed is kept from that address; and a record is not
// bought back with meetings, nor is it emptied by strangers filling the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LobbyRun.h"
#include "LobbyWorld.h"

namespace {

constexpr double INTERVAL = LobbyWorld::INTERVAL, EXPIRY = LobbyWorld::EXPIRY;

// The lobby's "failed: " lines that name `who` first (the one blamed, or the witness).
std::vector<std::string> failuresNaming(MasterServer& master, std::vector<std::string>& log, NetAddress who) {
  for (std::string& line : master.takeLog()) log.push_back(std::move(line));
  std::vector<std::string> named;
  for (const std::string& line : log)
    if (line.starts_with("failed: " + who.toString() + " ")) named.push_back(line);
  return named;
}

// A silent joiner takes the only free place of a host of 2 places and goes silent (the host's
// heartbeat 5 s later does not show it); 12 s later a session of its address registers from a new
// port. The joiner is the no-show: the place goes at
// once to the honest player waiting, not to the troll's new session.
TEST(MasterServerBlameTest, ASilentJoinerIsFoundOutByItsNextSession) {
  MasterServer master(INTERVAL, EXPIRY);
  LobbyMatches run;
  std::vector<std::string> log;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), honest = lobbyPlayer(0x0A000001, 23007);
  const NetAddress troll = lobbyPlayer(0x03000001, 30000), next = lobbyPlayer(0x03000001, 30001);
  run.beat(master, lobbyHost(1, 2), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), troll, 0.5);
  ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{host});
  for (double t = 2.0; t < 12.5; t += 2.0) run.beat(master, lobbyWaitingGame(t == 2.0), honest, t);
  run.beat(master, lobbyHost(1, 2), host, 5.5);  // 5 s after a match in play, still 1 of 2
  EXPECT_TRUE(run.peers(honest).empty()) << "no place while the troll may be on its way";
  run.beat(master, lobbyWaitingGame(true), next, 12.5);
  EXPECT_EQ(run.peers(honest), std::vector<NetAddress>{host}) << "its place, at once";
  EXPECT_TRUE(run.peers(next).empty());
  EXPECT_EQ(failuresNaming(master, log, troll).size(), 1u);
  EXPECT_TRUE(failuresNaming(master, log, honest).empty());
}

}  // namespace
