// The lobby's judgement alone, driven by events and times: a registry of games it reads, the
// places it frees and the games it refiles seen through its callbacks, and its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "LobbyJudge.h"
#include "LobbyMatcher.h"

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

// Joiners of other addresses that give up on a hosted game whose count never showed them (joins
// lost on their side, or a host that takes nobody: the lobby cannot tell) blame nobody, however
// many in a row: no failure line, the host is neither held nor doubted; each joiner is only kept
// from it. A count that showed a joiner come and dropped it before it left contradicts itself:
// that counts against the host, and three addresses hold it.
TEST(LobbyJudgeTest, AJoinThatFailsUnseenBlamesNobodyButACountThatTookItBack) {
  struct Case {
    const char* what;
    bool bShownThenDropped;
    size_t failures;
    bool bHeld;
  };
  for (const Case& c : {Case{"never shown", false, 0, false}, Case{"shown, then dropped before it left", true, 3, true}}) {
    JudgeFixture f;
    f.hosting(HOST, 1, 4, 0.0);
    for (uint32_t n = 1; n <= 3; ++n) {
      const double at = 20.0 * n;
      f.waiting(playerAt(n), at);
      f.join(playerAt(n), HOST, at);
      if (c.bShownThenDropped) {
        f.judge.hostBeat(HOST, f.hosting(HOST, 2, 4, at + 1.0), 1, 2, at + 1.0);
        f.judge.hostBeat(HOST, f.hosting(HOST, 1, 4, at + 3.0), -1, 1, at + 3.0);
      }
      f.judge.withdraw(playerAt(n), at + 8.0);  // gives up as the game does...
      f.waiting(playerAt(n), at + 11.0);        // ...and tries again
      EXPECT_FALSE(f.judge.mayMeet(playerAt(n), HOST, at + 11.0)) << c.what << ": joiner " << n << " is kept from the host";
    }
    EXPECT_EQ(f.linesOf("failed: "), c.failures) << c.what;
    EXPECT_EQ(f.judge.isHeld(HOST, 72.0), c.bHeld) << c.what;
    f.judge.rerank(HOST, *f.games.find(HOST), 72.0);
    EXPECT_EQ(f.games.find(HOST)->rank > 0, c.bShownThenDropped) << c.what << ": the host's doubt";
  }
}

// A joiner whose WITHDRAW was lost is back from its port later: the count that dropped it (maybe
// as the newest of two, when another's WITHDRAW was lost too) told no lie, and nobody is blamed.
TEST(LobbyJudgeTest, ALostWithdrawBlamesNoHonestHost) {
  JudgeFixture f;
  const uint64_t leaver = playerAt(1), stayer = playerAt(2);
  f.hosting(HOST, 1, 4, 0.0);
  f.waiting(leaver, 1.0);
  f.join(leaver, HOST, 1.0);
  f.judge.hostBeat(HOST, f.hosting(HOST, 2, 4, 3.0), 1, 2, 3.0);
  f.waiting(stayer, 10.0);
  f.join(stayer, HOST, 10.0);
  f.judge.hostBeat(HOST, f.hosting(HOST, 3, 4, 12.0), 1, 3, 12.0);
  // The leaver leaves, its WITHDRAW lost: the count falls with both still taken for in the game.
  f.judge.hostBeat(HOST, f.hosting(HOST, 2, 4, 15.0), -1, 2, 15.0);
  f.waiting(leaver, 19.0);
  // The stayer plays on, leaves at 30 s, its WITHDRAW lost too, and searches again 5 s later.
  f.judge.hostBeat(HOST, f.hosting(HOST, 1, 4, 31.0), -1, 1, 31.0);
  f.waiting(stayer, 35.0);
  EXPECT_EQ(f.linesOf("failed: "), 0u) << (f.lines.empty() ? "" : f.lines.back());
  EXPECT_FALSE(f.judge.isHeld(HOST, 36.0));
  f.judge.rerank(HOST, *f.games.find(HOST), 36.0);
  EXPECT_EQ(f.games.find(HOST)->rank, 0) << "the host's doubt";
}

// Sessions of one address (players behind one router): a join of one unseen by the host keeps
// that session from it, not the others; once a join of a second session went unseen there too,
// the address's other sessions are kept from it (a troll that changes its port makes two trips).
// One session that fails twice (its WITHDRAW, then its return) is still one.
TEST(LobbyJudgeTest, AnUnseenJoinKeepsItsSessionFromTheHostNotItsNeighbours) {
  JudgeFixture f;
  const uint64_t first = playerAt(1, 23007), second = playerAt(1, 50123), third = playerAt(1, 50124);
  f.hosting(HOST, 1, 4, 0.0);
  const auto loseJoin = [&f](uint64_t session, double at) {
    f.waiting(session, at);
    f.join(session, HOST, at);
    f.judge.withdraw(session, at + 8.0);  // gives up as the game does...
    f.waiting(session, at + 11.0);        // ...and tries again
  };
  loseJoin(first, 1.0);
  f.waiting(second, 12.0);
  EXPECT_FALSE(f.judge.mayMeet(first, HOST, 12.0)) << "the session whose join went unseen";
  EXPECT_TRUE(f.judge.mayMeet(second, HOST, 12.0)) << "another session of its address";
  loseJoin(second, 13.0);
  f.waiting(third, 24.0);
  EXPECT_FALSE(f.judge.mayMeet(second, HOST, 24.0)) << "the second session whose join went unseen";
  EXPECT_FALSE(f.judge.mayMeet(third, HOST, 24.0)) << "a third session, after two went unseen there";
  EXPECT_TRUE(f.judge.mayMeet(third, HOST, 24.0 + LobbyJudge::REJOIN_HOLD)) << "once the hold is over";
  EXPECT_EQ(f.linesOf("failed: "), 0u);
}

// A joiner sent to a host's last place, the host silent since (a full host is silent: it may have
// come), and its address searching from a new port once the joiner would have been in: the place
// is freed on that guess, blaming nobody. The first player sent there since that gives up unseen
// takes the guess back: the host has no room until it is heard.
TEST(LobbyJudgeTest, ASilentHostsPlaceIsGuessedFreeAndTakenBackWhenAPlayerSentThereFindsItFull) {
  JudgeFixture f;
  f.hosting(HOST, 1, 2, 0.0);
  // Looked up at each use: an insert may move the registry's games.
  const auto host = [&f]() -> LobbyGame& { return *f.games.find(HOST); };
  const auto troll = [](uint16_t n) { return playerAt(3, uint16_t(30000 + n)); };
  f.waiting(troll(0), 2.0);
  f.join(troll(0), HOST, 2.0);
  f.waiting(troll(1), 2.0 + LobbyJudge::SHOW_TIME - 1.0);
  EXPECT_TRUE(f.freed.empty()) << "too soon: it may still be on its way";
  LobbyGame& next = f.games.insert(troll(2));
  EXPECT_EQ(f.judge.startSession(troll(2), next, 14.0), HOST);
  ASSERT_EQ(f.freed, (std::vector<std::pair<uint64_t, uint64_t>>{{HOST, troll(0)}}));
  EXPECT_EQ(f.linesOf("freed: the place of 10.0.0.3:30000 at "), 1u);
  host().removeSent(troll(0));  // as the master server frees it
  EXPECT_EQ(LobbyMatcher::freePlaces(host()), 1);

  const uint64_t player = playerAt(1);
  f.waiting(player, 4.0);
  f.join(player, HOST, 14.0);
  f.judge.withdraw(player, 22.0);  // as a join gives up: the host was full
  host().removeSent(player);
  EXPECT_EQ(LobbyMatcher::freePlaces(host()), 0) << "the guess is taken back";
  EXPECT_EQ(f.linesOf("kept: players from "), 1u);
  f.judge.hostBeat(HOST, host(), 0, 1, 30.0);
  EXPECT_EQ(LobbyMatcher::freePlaces(host()), 1) << "its count tells";
  EXPECT_EQ(f.linesOf("failed: "), 0u);
}

// A ghost that takes a place, never shows, withdraws as a join gives up and comes back from a new
// port: once joins of two of its sessions went unseen, at one host or at two, its address is kept
// from every host they went unseen at, also where it would be the only game with room; each keep
// is a line.
TEST(LobbyJudgeTest, AGhostThatHopsPortsIsKeptFromEveryHostItFailed) {
  JudgeFixture f;
  const uint64_t other = (uint64_t(0xC0A80002) << 16) | 23007;
  f.hosting(HOST, 1, 2, 0.0);
  f.hosting(other, 1, 2, 0.0);
  const auto ghost = [](uint16_t n) { return playerAt(7, uint16_t(40000 + n)); };
  f.waiting(ghost(1), 1.0);
  f.join(ghost(1), HOST, 1.0);
  f.judge.withdraw(ghost(1), 9.0);
  f.waiting(ghost(2), 12.0);
  EXPECT_FALSE(f.judge.mayMeet(ghost(1), HOST, 12.0));
  EXPECT_TRUE(f.judge.mayMeet(ghost(2), HOST, 12.0)) << "one unseen join says nothing of another session";
  f.join(ghost(2), other, 12.0);
  f.judge.withdraw(ghost(2), 20.0);
  f.waiting(ghost(3), 23.0);
  for (const uint64_t host : {HOST, other}) {
    EXPECT_FALSE(f.judge.mayMeet(ghost(3), host, 23.0)) << lobbyAddressOf(host).toString();
    EXPECT_FALSE(f.judge.mayReturn(ghost(3), host, 60.0)) << lobbyAddressOf(host).toString();
    EXPECT_TRUE(f.judge.mayMeet(ghost(3), host, 23.0 + LobbyJudge::REJOIN_HOLD)) << "once the hold is over";
  }
  EXPECT_EQ(f.linesOf("kept: sessions of 10.0.0.7 from "), 2u);
  EXPECT_EQ(f.linesOf("kept: 10.0.0.7:"), 2u);
  EXPECT_EQ(f.linesOf("failed: "), 0u);
}

// Sessions of one address that meet each other count no meeting, nor do they make it an address
// that meets others: a neighbour kept from a host (two of its sessions' joins went unseen there)
// that then meets it (and one more lone address) gains lone partners' worth, too little to lift
// the keep.
TEST(LobbyJudgeTest, SessionsOfOneAddressThatMeetEachOtherCountNoMeeting) {
  JudgeFixture f;
  f.hosting(HOST, 1, 4, 0.0);
  for (const auto& [port, at] : {std::pair{uint16_t(23007), 1.0}, std::pair{uint16_t(50123), 13.0}}) {
    f.waiting(playerAt(1, port), at);
    f.join(playerAt(1, port), HOST, at);
    f.judge.withdraw(playerAt(1, port), at + 8.0);
    f.waiting(playerAt(1, port), at + 11.0);
  }
  const uint64_t third = playerAt(1, 50124);
  f.waiting(third, 24.0);
  ASSERT_FALSE(f.judge.mayMeet(third, HOST, 24.0));
  // Two sessions of another address meet each other, then the kept address meets that one.
  const uint64_t otherHost = playerAt(5, 50300), otherJoiner = playerAt(5, 50301), keptJoiner = playerAt(1, 50400);
  f.hosting(otherHost, 1, 4, 25.0);
  f.waiting(otherJoiner, 25.0);
  f.join(otherJoiner, otherHost, 25.0);
  f.judge.hostBeat(otherHost, f.hosting(otherHost, 2, 4, 26.5), 1, 2, 26.5);
  f.judge.prune(60.0, 300.0);
  f.waiting(keptJoiner, 61.0);
  f.join(keptJoiner, otherHost, 61.0);
  f.judge.hostBeat(otherHost, f.hosting(otherHost, 3, 4, 62.5), 1, 3, 62.5);
  // ...and a lone address too: two lone partners' worth is still too little.
  const uint64_t loneHost = playerAt(6, 50500), alsoKept = playerAt(1, 50401);
  f.hosting(loneHost, 1, 4, 61.0);
  f.waiting(alsoKept, 61.0);
  f.join(alsoKept, loneHost, 61.0);
  f.judge.hostBeat(loneHost, f.hosting(loneHost, 2, 4, 62.5), 1, 2, 62.5);
  f.judge.prune(95.0, 300.0);
  EXPECT_FALSE(f.judge.mayMeet(third, HOST, 95.5)) << "a meeting with an address that only met itself lifted the keep";
}

// Only the first session an address starts within HOP_TIME of one of its sessions' no-show takes
// the address's record in full: a neighbour starting a moment later is not taken for the hopper.
TEST(LobbyJudgeTest, OneSessionTakesAnAddresssHop) {
  JudgeFixture f;
  const uint64_t host = playerAt(1), joiner = playerAt(2);
  f.waiting(host, 0.0);
  f.waiting(joiner, 1.0);
  f.judge.paired(joiner, host, 1.0);
  f.judge.withdraw(joiner, 1.5);  // a no-show
  ASSERT_EQ(f.linesOf("failed: "), 1u);
  EXPECT_TRUE(f.waiting(playerAt(2, 50001), 3.0).bHopped);
  EXPECT_FALSE(f.waiting(playerAt(2, 50002), 4.0).bHopped);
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

// The joiner of a pair whose host gave up (5 s after the match, back 3 s later) is judged by
// its own feet on the lobby's timer: silent, or back on its port sooner than its match could go
// out again, it failed its host; heard from its port past that (asking on, or registering again
// with its WITHDRAW lost), it was alive and missed its match, also when it is heard only as a
// join of the match's last copy gave up and the game tried again.
TEST(LobbyJudgeTest, APairedSideHeardPastItsMatchIsNoNoShow) {
  struct Case {
    const char* what;
    double heardAt;  // when its port is heard again (0: never)
    bool bAsksOn;    // by an ask (else a registration)
    size_t failures;
  };
  const Case cases[] = {
      {"silent", 0.0, false, 1},
      {"back a moment after its match", 3.0, false, 1},
      {"asking on past its match", 7.0, true, 0},
      {"registering again, its WITHDRAW lost", 12.0, false, 0},
      {"back as a join of the copy sent at 3 s gave up", 14.5, false, 0},
  };
  for (const Case& c : cases) {
    JudgeFixture f;
    const uint64_t host = playerAt(1), joiner = playerAt(2);
    f.waiting(host, 0.0);
    LobbyGame& g = f.waiting(joiner, 1.0);
    f.judge.paired(joiner, host, 1.0);
    f.judge.resent(joiner, 3.0);
    for (double t = 1.5; t <= 25.0; t += 0.5) {
      f.judge.judgeSuspects(t);
      if (t == 6.0) f.judge.withdraw(host, t);
      if (t == 9.0) f.waiting(host, t);
      if (t != c.heardAt) continue;
      if (c.bAsksOn) f.judge.ignoredMatch(joiner, f.judge.endIgnoredMatch(joiner, g), t);
      else f.waiting(joiner, t);
    }
    EXPECT_EQ(f.linesOf("failed: "), c.failures) << c.what;
  }
}

// A game matched while it still registered (its REGISTERED lost, so it took no match) withdraws
// as an unanswered registration gives up, 3 s after its last: no no-show. One that withdraws a
// moment after its registration's match is.
TEST(LobbyJudgeTest, AGameWithdrawingAsItsRegistrationGivesUpIsNoNoShow) {
  for (const double after : {0.5, 3.0}) {
    JudgeFixture f;
    const uint64_t host = playerAt(1), joiner = playerAt(2);
    f.waiting(host, 0.0);
    LobbyGame& g = f.waiting(joiner, 1.0);
    g.heartbeat.bReplyRequested = true;
    g.lastHeard = 1.0;
    f.judge.paired(joiner, host, 1.0);
    f.judge.withdraw(joiner, 1.0 + after);
    EXPECT_EQ(f.linesOf("failed: "), after < 1.0 ? 1u : 0u) << after << " s after its registration";
  }
}

// A game that asks on past its match may have lost every copy of it: the first matches it so
// missed in a row cost it only its partner; the IGNORED_COUNTS_FROM-th counts against it. A match
// it stood by in between (a host's count showed it come) starts the row again: an honest player
// on a lossy link loses every copy of a match now and then, over any number of rounds.
TEST(LobbyJudgeTest, OnlyTheThirdMatchAskedOnPastInARowCounts) {
  for (const bool bStandsByOneBetween : {false, true}) {
    SCOPED_TRACE(bStandsByOneBetween ? "a match stood by between" : "in a row");
    JudgeFixture f;
    const uint64_t player = playerAt(9);
    f.hosting(HOST, 1, 4, 0.0);
    f.waiting(player, 0.0);
    for (uint32_t n = 1; n <= LobbyJudge::IGNORED_COUNTS_FROM; ++n) {
      double at = 100.0 * n;
      if (bStandsByOneBetween && n == LobbyJudge::IGNORED_COUNTS_FROM) {
        f.join(player, HOST, at);
        f.judge.hostBeat(HOST, f.hosting(HOST, 2, 4, at + 2.0), 1, 2, at + 2.0);
        f.judge.withdraw(player, at + 30.0);
        f.judge.hostBeat(HOST, f.hosting(HOST, 1, 4, at + 31.0), -1, 1, at + 31.0);
        f.waiting(player, at + 35.0);
        at += 40.0;
      }
      f.waiting(playerAt(n), at);
      f.judge.paired(playerAt(n), player, at);
      f.judge.ignoredMatch(player, f.judge.endIgnoredMatch(player, *f.games.find(player)), at + 6.0);
      EXPECT_FALSE(f.judge.mayMeet(player, playerAt(n), at + 6.0)) << "kept from partner " << n;
      const bool bCounts = n == LobbyJudge::IGNORED_COUNTS_FROM && !bStandsByOneBetween;
      EXPECT_EQ(f.linesOf("ignored: "), bCounts ? 1u : 0u) << "after match " << n;
    }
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
