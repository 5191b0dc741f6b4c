// The lobby's judgement alone, driven by events and times: a registry of games it reads, the
// places it frees and the games it refiles seen through its callbacks, and its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "LobbyJudge.h"

namespace {

constexpr uint64_t HOST = (uint64_t(0xC0A80001) << 16) | 23007;

uint64_t playerAt(uint32_t n, uint16_t port = 23007) { return (uint64_t(0x0A000000 + n) << 16) | port; }

// A judge over a registry of its own, keeping what it frees and its "failed: "/"lost: " lines.
struct JudgeFixture {
  LobbyJudge::Games games;
  LobbyCounters counted;
  std::vector<std::string> lines;
  LobbyLog log{[this](const std::string& line) { lines.push_back(line); }};
  std::vector<std::pair<uint64_t, uint64_t>> freed;  // host, player
  LobbyJudge judge{games, counted, log, 1024, [this](uint64_t h, uint64_t p) { freed.emplace_back(h, p); }, [](uint64_t, double) {}};

  LobbyGame& hosting(uint64_t key, int clients, int places, double at) {
    LobbyGame& g = games.count(key) ? *games.find(key) : games.insert(key);
    g.heartbeat.bHosting = true;
    g.heartbeat.clients = clients;
    g.heartbeat.maxPlayers = places;
    g.registeredAt = std::min(g.registeredAt, at);
    g.lastHeard = at;
    return g;
  }
  LobbyGame& waiting(uint64_t key, double at) {
    LobbyGame& g = games.count(key) ? *games.find(key) : games.insert(key);
    g.heartbeat = MasterServerDatagram::Heartbeat();
    g.heartbeat.maxPlayers = 4;
    judge.startSession(key, g, at);
    return g;
  }
  void join(uint64_t player, uint64_t host, double at) {
    LobbyGame& h = *games.find(host);
    h.addSent(player, at);
    games.find(player)->bMatched = true;
    judge.joined(player, host, at);
  }
  size_t linesOf(const std::string& kind) const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.starts_with(kind) ? 1 : 0;
    return n;
  }
};

// A hosted game's joiner that withdraws, at any time before a join gives up, is judged by nobody
// (it may have come and gone before the host spoke); its place is free at once.
TEST(LobbyJudgeTest, AHostedGamesJoinerThatWithdrawsIsJudgedByNobody) {
  for (const double after : {0.3, 1.5, 5.0, 7.0}) {
    JudgeFixture f;
    f.hosting(HOST, 1, 4, 0.0);
    f.waiting(playerAt(1), 1.0);
    f.join(playerAt(1), HOST, 1.0);
    EXPECT_EQ(f.judge.withdraw(playerAt(1), 1.0 + after), HOST) << after;
    EXPECT_EQ(f.freed.size(), 1u) << after;
    EXPECT_EQ(f.linesOf("failed: "), 0u) << after << " s: " << (f.lines.empty() ? "" : f.lines.back());
  }
}

// One failed join at a clean hosted game proves nothing (a join lost on either side); a second,
// of another address, with nobody its count showed staying between, counts both; one that
// stayed in between excuses the first.
TEST(LobbyJudgeTest, AFailedJoinAtAHostedGameCountsOnlyWithAnotherAddresssFailure) {
  struct Case {
    const char* what;
    bool bSomeoneStayed;
    size_t failures;
  };
  for (const Case& c : {Case{"nobody stayed between", false, 2}, Case{"a player stayed between", true, 0}}) {
    JudgeFixture f;
    f.hosting(HOST, 1, 4, 0.0);
    const auto failAt = [&](uint32_t n, double at) {
      f.waiting(playerAt(n), at);
      f.join(playerAt(n), HOST, at);
      f.judge.withdraw(playerAt(n), at + 8.0);  // gives up as the game does...
      f.waiting(playerAt(n), at + 11.0);        // ...and tries again
    };
    failAt(1, 1.0);
    EXPECT_EQ(f.linesOf("failed: "), 0u) << c.what << ": one failed join";
    if (c.bSomeoneStayed) {
      f.waiting(playerAt(3), 13.0);
      f.join(playerAt(3), HOST, 13.0);
      f.judge.withdraw(playerAt(3), 40.0);  // played 27 s
    }
    failAt(2, 41.0);
    EXPECT_EQ(f.linesOf("failed: "), c.failures) << c.what;
  }
}

// Two waiting games paired that did not meet blame nobody when both gave up as the game does;
// a side that did not stand by is blamed once a join would have given up.
TEST(LobbyJudgeTest, APairIsJudgedByBothSidesFeet) {
  for (const bool bJoinerStands : {true, false}) {
    JudgeFixture f;
    const uint64_t host = playerAt(1), joiner = playerAt(2);
    f.waiting(host, 0.0);
    f.waiting(joiner, 1.0);
    f.judge.paired(joiner, host, 1.0);
    f.judge.withdraw(host, 6.0);
    f.waiting(host, 9.0);
    if (bJoinerStands) f.judge.withdraw(joiner, 9.0), f.waiting(joiner, 12.0);
    f.judge.judgeSuspects(20.0);
    EXPECT_EQ(f.linesOf("failed: "), bJoinerStands ? 0u : 1u) << (bJoinerStands ? "both stood by" : "the joiner went silent");
  }
}

// A hosted game's match goes out again while a join tries; a pair's while its host waits.
TEST(LobbyJudgeTest, AMatchIsSentAgainWhileItsPartnerWaits) {
  JudgeFixture f;
  f.hosting(HOST, 1, 4, 0.0);
  LobbyGame& joiner = f.waiting(playerAt(1), 1.0);
  f.join(playerAt(1), HOST, 1.0);
  EXPECT_TRUE(f.judge.canResend(joiner, *f.judge.player(playerAt(1)), 8.0));
  EXPECT_FALSE(f.judge.canResend(joiner, *f.judge.player(playerAt(1)), 11.5));
  LobbyGame& a = f.waiting(playerAt(2), 1.0);
  f.waiting(playerAt(3), 1.0);
  f.judge.paired(playerAt(2), playerAt(3), 1.0);
  EXPECT_TRUE(f.judge.canResend(a, *f.judge.player(playerAt(2)), 5.5));
  EXPECT_FALSE(f.judge.canResend(a, *f.judge.player(playerAt(2)), 6.5));
}

}  // namespace
