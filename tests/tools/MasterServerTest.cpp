// The lobby's master server without sockets: values from the wire are checked before they are
// believed, each address has its share of games and of requests, matching goes by pool, games
// expire, replies name the lobby address that was asked, and the log is bounded. (Fair turns,
// holds and lost matches: MasterServerMatchingTest.)
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "LobbyRun.h"

namespace {

TEST(MasterServerTest, ImplausibleValuesAreNotBelieved) {
  struct Case {
    const char* what;
    void (*change)(LobbyHeartbeat&);
    bool bPlausible;
  };
  const Case cases[] = {
      {"a waiting game", [](LobbyHeartbeat&) {}, true},
      {"a host with 3 of 4 players", [](LobbyHeartbeat& h) { h.bHosting = true, h.clients = 3; }, true},
      {"2,147,483,647 places", [](LobbyHeartbeat& h) { h.maxPlayers = 2147483647; }, false},
      {"5 places", [](LobbyHeartbeat& h) { h.maxPlayers = 5; }, false},
      {"1 place", [](LobbyHeartbeat& h) { h.maxPlayers = 1; }, false},
      {"negative clients", [](LobbyHeartbeat& h) { h.bHosting = true, h.clients = -2147483647 - 1; }, false},
      {"more clients than places", [](LobbyHeartbeat& h) { h.bHosting = true, h.clients = 5; }, false},
      {"search range 3", [](LobbyHeartbeat& h) { h.searchRange = 3; }, false},
      {"version not a number", [](LobbyHeartbeat& h) { h.version = std::nan(""); }, false},
      {"version infinite", [](LobbyHeartbeat& h) { h.version = HUGE_VAL; }, false},
      {"keyword of 16 characters", [](LobbyHeartbeat& h) { h.keyword = std::string(16, 'k'); }, false},
      {"location not finite", [](LobbyHeartbeat& h) { h.location.x = INFINITY; }, false},
  };
  for (const Case& c : cases) {
    LobbyHeartbeat h = lobbyWaitingGame(true);
    c.change(h);
    EXPECT_EQ(MasterServer::isPlausible(h), c.bPlausible) << c.what;
    if (h.keyword.size() > size_t(MasterServerDatagram::KEYWORD_CHARACTERS)) continue;  // the game's writer cuts it
    MasterServer master(20.0, 45.0);
    lobbyBeat(master, h, lobbyPlayer(0x0A000001), 1.0);
    EXPECT_EQ(master.games().size(), c.bPlausible ? 1u : 0u) << c.what;
  }
}

// Two waiting players pair (the longer waiting one hosts); a third joins a host with room; a
// friends game waits for its keyword, compared without case.
TEST(MasterServerTest, MatchingGoesByPool) {
  MasterServer master(20.0, 45.0);
  const NetAddress ana = lobbyPlayer(0x0A000001), ben = lobbyPlayer(0x0A000002), cem = lobbyPlayer(0x0A000003);
  EXPECT_EQ(lobbyBeat(master, lobbyWaitingGame(true), ana, 1.0).size(), 1u);  // registered only
  const auto paired = lobbyBeat(master, lobbyWaitingGame(true), ben, 2.0);
  ASSERT_EQ(paired.size(), 3u);
  EXPECT_EQ(paired[1].first, ben);
  EXPECT_EQ(paired[1].second.peer, ana);
  EXPECT_FALSE(paired[1].second.bHost);
  EXPECT_TRUE(paired[2].second.bHost) << "the one that waited longer hosts";

  LobbyHeartbeat host = lobbyWaitingGame(false);
  host.bHosting = true;
  host.clients = 2;
  lobbyBeat(master, host, ana, 3.0);
  const auto joined = lobbyBeat(master, lobbyWaitingGame(true), cem, 4.0);
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[1].second.peer, ana);
  EXPECT_FALSE(joined[1].second.bHost);

  const NetAddress dia = lobbyPlayer(0x0A000004), eli = lobbyPlayer(0x0A000005), fay = lobbyPlayer(0x0A000006);
  EXPECT_EQ(lobbyBeat(master, lobbyWaitingGame(true, "Orange"), dia, 5.0).size(), 1u);
  EXPECT_EQ(lobbyBeat(master, lobbyWaitingGame(true, "apple"), fay, 6.0).size(), 1u);
  const auto friends = lobbyBeat(master, lobbyWaitingGame(true, "orange"), eli, 7.0);
  ASSERT_EQ(friends.size(), 3u);
  EXPECT_EQ(friends[1].second.peer, dia);
}

// An address keeps at most its share of games; others are refused with an error, and a sender
// over its request rate is not heard at all.
TEST(MasterServerTest, AddressesHaveTheirShare) {
  MasterServerLimits limits;
  limits.gamesPerAddress = 3;
  limits.games = 5;
  limits.requestsPerSecond = 1;
  limits.requestBurst = 4;
  MasterServer master(20.0, 45.0, limits);
  for (uint16_t port = 1; port <= 4; ++port) {
    const std::string keyword = std::string("k").append(std::to_string(port));
    const auto replies = lobbyBeat(master, lobbyWaitingGame(true, keyword), lobbyPlayer(0x0A000001, port), 1.0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].second.kind, port <= 3 ? MasterServerDatagram::REGISTERED : MasterServerDatagram::MASTERERROR);
  }
  EXPECT_TRUE(lobbyBeat(master, lobbyWaitingGame(true, "late"), lobbyPlayer(0x0A000001, 9), 1.0).empty()) << "over its rate";
  EXPECT_EQ(lobbyBeat(master, lobbyWaitingGame(true, "later"), lobbyPlayer(0x0A000001, 9), 3.0).size(), 1u) << "refilled";
  for (uint32_t ip = 2; ip <= 4; ++ip)
    lobbyBeat(master, lobbyWaitingGame(true, std::string("k").append(std::to_string(ip))), lobbyPlayer(0x0A000000 + ip), 3.0);
  EXPECT_EQ(master.games().size(), 5u) << "the total limit";
  EXPECT_EQ(master.counters().refused, 3u);
}

// Silent games expire; a summary line comes once a minute, not a line per heartbeat.
TEST(MasterServerTest, SilentGamesExpireAndTheLogSummarizes) {
  MasterServer master(20.0, 45.0);
  const NetAddress ana = lobbyPlayer(0x0A000001), ben = lobbyPlayer(0x0A000002, 1);
  lobbyBeat(master, lobbyWaitingGame(true, "a"), ana, 1.0);
  lobbyBeat(master, lobbyWaitingGame(true, "b"), ben, 1.0);
  master.tick(1.0);
  master.takeLog();
  for (double t = 2.0; t < 40.0; t += 1.0) lobbyBeat(master, lobbyWaitingGame(false, "b"), ben, t);
  EXPECT_TRUE(master.takeLog().empty()) << "no line per heartbeat";
  master.tick(47.0);
  EXPECT_EQ(master.games().count((uint64_t(0x0A000001) << 16) | 40000), 0u);
  EXPECT_EQ(master.games().size(), 1u);
  master.tick(61.5);
  const auto log = master.takeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("summary: 1 games"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("1 expired"), std::string::npos) << log[0];
}

// Replies leave from the lobby address their receiver sent to, a MATCH to the other side too.
TEST(MasterServerTest, RepliesNameTheAddressThatWasAsked) {
  MasterServer master(20.0, 45.0);
  const uint32_t first = 0xC0000201, second = 0xC6336402;  // the lobby's two addresses
  const std::vector<uint8_t> host = lobbyHeartbeatBytes(lobbyHost(1)), player = lobbyHeartbeatBytes(lobbyWaitingGame(true));
  EXPECT_TRUE(master.receive(host.data(), host.size(), lobbyPlayer(0x0A000001), 1.0, first).empty());
  const auto replies = master.receive(player.data(), player.size(), lobbyPlayer(0x0A000002), 2.0, second);
  ASSERT_EQ(replies.size(), 3u);
  for (const auto& reply : replies)
    EXPECT_EQ(reply.fromIp, reply.to == lobbyPlayer(0x0A000001) ? first : second) << reply.to.toString();
}

// 10,000 registrations (pairing 5,000 times) write at most the lines of a minute's share of each
// kind; once the minute is over, a line of each kind says how many were left out.
TEST(MasterServerTest, LogLinesAreBoundedAndSayWhatWasLeftOut) {
  MasterServer master(20.0, 45.0);
  master.tick(0.0);
  size_t lines = 0;
  for (uint32_t p = 1; p <= 10000; ++p) {
    lobbyBeat(master, lobbyWaitingGame(true), lobbyPlayer(0x0A000000 + p), 1.0 + p * 0.001);
    lines += master.takeLog().size();
  }
  EXPECT_EQ(master.counters().registrations, 10000u);
  EXPECT_EQ(master.counters().matches, 5000u);
  EXPECT_EQ(lines, size_t(2 * LobbyLog::LINES_PER_KIND));
  master.tick(61.0);
  std::string text;
  for (const std::string& line : master.takeLog()) text += line + "\n";
  const int left = 10000 - LobbyLog::LINES_PER_KIND, leftMatches = 5000 - LobbyLog::LINES_PER_KIND;
  EXPECT_NE(text.find("log: " + std::to_string(left) + " more \"registered\" lines were left out"), std::string::npos) << text;
  EXPECT_NE(text.find("log: " + std::to_string(leftMatches) + " more \"matched\" lines were left out"), std::string::npos) << text;
  EXPECT_NE(text.find("10000 registrations"), std::string::npos) << text;
  lobbyBeat(master, lobbyWaitingGame(true), lobbyPlayer(0x0B000001), 62.0);
  EXPECT_EQ(master.takeLog().size(), 1u) << "a new minute has its own share";
}

// With room for four players remembered, six paired players push out the oldest: the newest
// pair is remembered (its match goes out again when it asks), and the summary counts the
// entries forgotten, table by table.
TEST(MasterServerTest, FullTablesEvictTheirOldestEntryAndCountEachTable) {
  MasterServerLimits limits;
  limits.trackedAddresses = 4;
  MasterServer master(20.0, 45.0, limits);
  master.tick(0.0);
  for (uint32_t p = 1; p <= 6; ++p) lobbyBeat(master, lobbyWaitingGame(true), lobbyPlayer(0x0A000000 + p), 1.0 + 0.1 * p);
  EXPECT_EQ(master.counters().matches, 3u);
  const LobbyReplies again = lobbyBeat(master, lobbyWaitingGame(false), lobbyPlayer(0x0A000006), 3.0);
  ASSERT_EQ(again.size(), 2u) << "the newest match is remembered";
  EXPECT_EQ(again[0].second.peer, lobbyPlayer(0x0A000005));
  EXPECT_EQ(master.counters().evicted, 2u);
  master.tick(61.0);
  std::string text;
  for (const std::string& line : master.takeLog()) text += line + "\n";
  EXPECT_NE(text.find("2 evicted from full tables (2 players, 0 records of games, 0 address records)"), std::string::npos) << text;
  EXPECT_NE(text.find("full: the oldest of"), std::string::npos) << text;
}

// A datagram is counted against its address's rate before it is read: a burst of 100 from one
// address at once, unreadable or heartbeats, is read only as far as the burst allows; the rest
// are throttled unread.
TEST(MasterServerTest, RateBeforeParseThrottlesAnUnreadableFlood) {
  const MasterServerLimits limits;
  const std::vector<uint8_t> garbage(64, 0xAB), heartbeat = lobbyHeartbeatBytes(lobbyWaitingGame(false));
  for (const std::vector<uint8_t>* flood : {&garbage, &heartbeat}) {
    MasterServer master(20.0, 45.0);
    for (int i = 0; i < 100; ++i) master.receive(flood->data(), flood->size(), lobbyPlayer(0x0A000001), 1.0);
    EXPECT_EQ(master.counters().read, uint64_t(limits.requestBurst));
    EXPECT_EQ(master.counters().throttled, uint64_t(100 - limits.requestBurst));
    EXPECT_EQ(master.counters().invalid, flood == &garbage ? uint64_t(limits.requestBurst) : 0u);
  }
}

}  // namespace
