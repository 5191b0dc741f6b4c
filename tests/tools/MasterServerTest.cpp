// The lobby's master server without sockets: values from the wire are checked before they are
// believed, each address has its share of games and of requests, matching goes by pool, a host
// gets no more players than it shows it takes, games expire, replies name the lobby address
// that was asked, and the log is bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "MasterServer.h"
#include "net/Packet.h"
#include "support/LobbyHeartbeats.h"

namespace {

using LobbyHeartbeat = MasterServerDatagram::Heartbeat;

NetAddress lobbyPlayer(uint32_t ip, uint16_t port = 40000) { return NetAddress(ip, port); }

LobbyHeartbeat lobbyHost(int clients) {
  LobbyHeartbeat h = lobbyWaitingGame(false);
  h.bHosting = true;
  h.clients = clients;
  return h;
}

// The replies of one heartbeat, read as the game reads them.
std::vector<std::pair<NetAddress, MasterServerDatagram::Reply>> lobbyBeat(MasterServer& master, const LobbyHeartbeat& h,
                                                                         NetAddress from, double now) {
  const std::vector<uint8_t> bytes = lobbyHeartbeatBytes(h);
  std::vector<std::pair<NetAddress, MasterServerDatagram::Reply>> replies;
  for (const auto& out : master.receive(bytes.data(), bytes.size(), from, now)) {
    Packet in(Packet::MODE_SKIP1, int(out.bytes.size()));
    std::copy(out.bytes.begin(), out.bytes.end(), in.getBuffer());
    in.setReceived(int(out.bytes.size()));
    MasterServerDatagram::Reply reply;
    EXPECT_TRUE(MasterServerDatagram::read(in, reply, false));
    replies.push_back({out.to, reply});
  }
  return replies;
}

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

struct LobbyAddressOrder {
  bool operator()(const NetAddress& a, const NetAddress& b) const {
    return std::pair(a.getIP(), a.getPort()) < std::pair(b.getIP(), b.getPort());
  }
};

// The players of a run against the master server: who was matched with whom.
struct LobbyMatches {
  std::map<NetAddress, std::vector<NetAddress>, LobbyAddressOrder> peers;  // MATCH replies each address got, in order

  void beat(MasterServer& master, const LobbyHeartbeat& h, NetAddress from, double now) {
    for (const auto& [to, reply] : lobbyBeat(master, h, from, now))
      if (reply.kind == MasterServerDatagram::MATCH) peers[to].push_back(reply.peer);
  }
  size_t sentTo(NetAddress host) const {
    size_t count = 0;
    for (const auto& [player, matched] : peers)
      for (const NetAddress& peer : matched) count += peer == host ? 1 : 0;
    return count;
  }
};

// A "host" re-sending "hosting, 0 of 4" every half second, and ten honest players arriving one a
// second, who try again from a new port 8 s after a match that led nowhere: at most four are
// sent to it, and every player ends up matched with another. The fake's address stays held when
// it registers again from another port.
TEST(MasterServerTest, FakeHostGetsAtMostItsPlacesAndThePlayersMeetEachOther) {
  MasterServer master(20.0, 45.0);
  const uint32_t fakeIp = 0x0B000001;
  NetAddress fake = lobbyPlayer(fakeIp);
  LobbyMatches run;
  std::map<int, NetAddress> players;  // player -> its current address
  std::map<int, double> retryAt;
  for (int step = 0; step <= 120; ++step) {
    const double now = step * 0.5;
    if (step == 60) {
      master.receive(std::vector<uint8_t>{0xFB, 0xFC, 0xFD, 0xFE, 0x04}.data(), 5, fake, now);
      fake = lobbyPlayer(fakeIp, 50000);
    }
    run.beat(master, lobbyHost(0), fake, now);
    const int arriving = step % 2 == 0 ? step / 2 : 0;  // players 1-10 at 1-10 s, 11-14 at 31-34 s
    if ((arriving >= 1 && arriving <= 10) || (arriving >= 31 && arriving <= 34)) {
      players[arriving] = lobbyPlayer(0x0A000000 + uint32_t(arriving));
      run.beat(master, lobbyWaitingGame(true), players[arriving], now);
    }
    for (auto& [player, address] : players) {
      const auto& matched = run.peers[address];
      if (!retryAt.count(player) && !matched.empty() && matched.back() == fake) retryAt[player] = now + 8.0;
      if (retryAt.count(player) && retryAt[player] == now) {  // "Try again": a new endpoint
        address = lobbyPlayer(address.getIP(), uint16_t(address.getPort() + 1));
        run.beat(master, lobbyWaitingGame(true), address, now);
      }
    }
  }
  EXPECT_LE(run.sentTo(lobbyPlayer(fakeIp)), 4u);
  EXPECT_EQ(run.sentTo(fake), 0u) << "its address is held";
  EXPECT_EQ(master.counters().held, 1u);
  for (const auto& [player, address] : players) {
    ASSERT_FALSE(run.peers[address].empty()) << "player " << player << " was never matched";
    const NetAddress peer = run.peers[address].back();
    EXPECT_NE(peer.getIP(), fakeIp) << "player " << player;
    EXPECT_EQ(run.peers[peer].back(), address) << "player " << player << " and its peer were matched together";
  }
}

// An honest host, 1 of 4 (its own client), shows each player a second after it arrives: three
// players at once are all sent to it, a fourth is not; full, it falls silent and gets nobody;
// when a player leaves it heartbeats again and the waiting player is sent to it. Never held.
TEST(MasterServerTest, HonestHostGetsPlayersUpToItsPlaces) {
  MasterServer master(20.0, 45.0);
  const NetAddress host = lobbyPlayer(0x0A0000FF);
  LobbyMatches run;
  run.beat(master, lobbyHost(1), host, 0.0);
  for (uint32_t p = 1; p <= 3; ++p) run.beat(master, lobbyWaitingGame(true), lobbyPlayer(p), 1.0);
  EXPECT_EQ(run.sentTo(host), 3u) << "not slowed to one at a time";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(4), 1.5);
  EXPECT_TRUE(run.peers[lobbyPlayer(4)].empty()) << "no place for it yet";
  run.beat(master, lobbyHost(2), host, 2.0);
  run.beat(master, lobbyHost(3), host, 3.0);  // the third arrives at 3.5 s: full, and silent
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(5), 5.0);
  ASSERT_EQ(run.peers[lobbyPlayer(5)].size(), 1u);
  EXPECT_EQ(run.peers[lobbyPlayer(5)][0], lobbyPlayer(4)) << "the others meet each other";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(6), 20.0);
  run.beat(master, lobbyWaitingGame(false), lobbyPlayer(6), 30.0);
  EXPECT_TRUE(run.peers[lobbyPlayer(6)].empty()) << "a silent host is not taken for one with room";
  run.beat(master, lobbyHost(3), host, 33.0);  // one left
  ASSERT_EQ(run.peers[lobbyPlayer(6)].size(), 1u);
  EXPECT_EQ(run.peers[lobbyPlayer(6)][0], host);
  EXPECT_EQ(master.counters().held, 0u);
}

// A host whose heartbeat still does not show a player 8 s after it was sent is held; the player
// is not sent there again even after the hold, while one whose arrival it showed may be; once
// the player's memory runs out, its next heartbeat finds the host.
TEST(MasterServerTest, APlayerIsNotSentAgainWhereItsJoinFailed) {
  MasterServer master(20.0, 45.0);
  const NetAddress host = lobbyPlayer(0x0A0000FF), other = lobbyPlayer(0x0A0000FE);
  LobbyMatches run;
  run.beat(master, lobbyHost(1), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(1), 1.0);
  run.beat(master, lobbyHost(2), host, 4.0);  // player 1 arrived
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(2), 5.0);
  EXPECT_EQ(run.sentTo(host), 2u);
  run.beat(master, lobbyHost(2), host, 9.0);
  EXPECT_EQ(master.counters().held, 0u) << "4 s after the match is too early for a verdict";
  run.beat(master, lobbyHost(2), host, 14.0);
  EXPECT_EQ(master.counters().held, 1u);
  run.beat(master, lobbyHost(1), other, 15.0);
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(3), 17.0);
  EXPECT_EQ(run.peers[lobbyPlayer(3)], std::vector<NetAddress>{other}) << "the held host gets nobody";
  master.receive(std::vector<uint8_t>{0xFB, 0xFC, 0xFD, 0xFE, 0x04}.data(), 5, other, 20.0);  // withdrawn
  run.beat(master, lobbyHost(2), host, 80.0);  // the hold is over
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(2, 40001), 81.0);  // tries again
  EXPECT_TRUE(run.peers[lobbyPlayer(2, 40001)].empty()) << "its join failed there";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(1, 40001), 82.0);
  EXPECT_EQ(run.peers[lobbyPlayer(1, 40001)], std::vector<NetAddress>{host}) << "it arrived there before";
  for (double t = 90.0; t < 120.0; t += 20.0) {  // both go on with their heartbeats
    run.beat(master, lobbyHost(3), host, t);
    run.beat(master, lobbyWaitingGame(false), lobbyPlayer(2, 40001), t + 11.0);
  }
  EXPECT_TRUE(run.peers[lobbyPlayer(2, 40001)].empty()) << "remembered for 120 s, until 125 s";
  run.beat(master, lobbyHost(3), host, 130.0);
  run.beat(master, lobbyWaitingGame(false), lobbyPlayer(2, 40001), 141.0);
  EXPECT_EQ(run.peers[lobbyPlayer(2, 40001)], std::vector<NetAddress>{host}) << "its next heartbeat after that";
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

}  // namespace
