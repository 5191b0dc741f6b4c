// Who meets whom, without sockets: a registry of games filed in the matcher's index with the
// ranks the judgement would give them, and the matcher's choices on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LobbyMatcher.h"

namespace {

uint64_t gameAt(uint32_t n, uint16_t port = 23007) { return (uint64_t(0x0A000000 + n) << 16) | port; }

// Games of one pool, filed as the master server files them.
struct MatcherFixture {
  LobbyMatcher::Games games;
  LobbyCounters counted;
  LobbyLog log{[](const std::string&) {}};
  LobbyJudge judge{games, counted, log, 1024, [](uint64_t, uint64_t) {}, [](uint64_t, double) {}};
  LobbyMatcher matcher{games, judge};

  LobbyGame& file(uint64_t key, double registeredAt, int rank, bool bHosting, int clients = 1) {
    LobbyGame& g = games.insert(key);
    g.heartbeat.maxPlayers = 4;
    g.heartbeat.bHosting = bHosting;
    g.heartbeat.clients = clients;
    g.pool = "QZ5\n1000";
    g.registeredAt = g.offeredAt = g.lastHeard = registeredAt;
    g.rank = rank;
    g.bRankFromAddress = false;
    matcher.index(key, g);
    return g;
  }
  LobbyGame& waiting(uint64_t key, double at, int rank = 0) { return file(key, at, rank, false); }
  LobbyGame& hosting(uint64_t key, double at, int rank = 0, int clients = 1) { return file(key, at, rank, true, clients); }
};

// A waiting game joins the best host with room: least doubted first, then the one least
// recently sent a player; a full host is not in the index at all.
TEST(LobbyMatcherTest, AWaitingGameJoinsTheBestHostWithRoom) {
  MatcherFixture f;
  f.hosting(gameAt(1), 0.0, 2);     // doubted
  f.hosting(gameAt(2), 2.0);        // clean, offered later
  f.hosting(gameAt(3), 1.0);        // clean, offered first
  f.hosting(gameAt(4), 0.5, 0, 4);  // full
  f.waiting(gameAt(5), 10.0);
  const LobbyMatcher::Choice choice = f.matcher.forWaiting(gameAt(5), 10.0);
  EXPECT_EQ(choice.kind, LobbyMatcher::Choice::JOIN);
  EXPECT_EQ(choice.other, gameAt(3));
  EXPECT_EQ(f.matcher.hostsWithRoom(), 3u);
  EXPECT_TRUE(f.matcher.isSound());
}

// A doubted waiting game meets a doubted one before anyone clean; a clean game is paired with a
// doubted one only once it has waited PATIENCE per step of that doubt beyond one failure.
TEST(LobbyMatcherTest, ADoubtedGameMeetsADoubtedOneFirst) {
  MatcherFixture f;
  f.waiting(gameAt(1), -10.0);    // clean, waiting long enough for anyone's doubt
  f.waiting(gameAt(2), 1.0, 4);   // doubted
  f.waiting(gameAt(3), 2.0, 4);   // doubted
  for (const uint32_t n : {1u, 2u, 3u}) f.games.find(gameAt(n))->lastHeard = 2.0;  // all still ask
  const LobbyMatcher::Choice doubted = f.matcher.forWaiting(gameAt(3), 2.0);
  EXPECT_EQ(doubted.kind, LobbyMatcher::Choice::PAIR);
  EXPECT_EQ(doubted.other, gameAt(2));

  MatcherFixture g;
  g.waiting(gameAt(1), 0.0);
  g.waiting(gameAt(2), 0.0, 2 + LobbyJudge::OWN_RANK_FORGIVEN);  // two steps of doubt beyond its first failure
  g.games.find(gameAt(2))->patience = 2;
  const double sooner = 2 * LobbyMatcher::PATIENCE - 0.5, later = 2 * LobbyMatcher::PATIENCE;
  for (const uint64_t key : {gameAt(1), gameAt(2)}) g.games.find(key)->lastHeard = sooner;  // both still ask
  EXPECT_EQ(g.matcher.forWaiting(gameAt(1), sooner).kind, LobbyMatcher::Choice::WAIT) << "too soon";
  const LobbyMatcher::Choice patient = g.matcher.forWaiting(gameAt(1), later);
  EXPECT_EQ(patient.kind, LobbyMatcher::Choice::PAIR);
  EXPECT_EQ(patient.other, gameAt(2));
}

// Of two games paired, the one with the better record hosts, else the one that waited longer;
// when both are doubted, the one that waited longer hosts whatever their ranks.
TEST(LobbyMatcherTest, TheBetterRecordOrTheLongerWaitHostsAPair) {
  struct Case {
    const char* what;
    int firstRank, secondRank;
    uint32_t host;
  };
  const Case cases[] = {
      {"both clean: the one that waited longer", 0, 0, 1},
      {"the clean one", 2, 0, 2},
      {"both doubted: the one that waited longer", 4, 1, 1},
  };
  for (const Case& c : cases) {
    MatcherFixture f;
    f.waiting(gameAt(1), 0.0, c.firstRank);
    f.waiting(gameAt(2), 5.0, c.secondRank);
    EXPECT_EQ(f.matcher.hostOfPair(gameAt(2), gameAt(1), 5.0), gameAt(c.host)) << c.what;
  }
}

// A clean host with room takes the best clean waiting game; a doubted host takes none (waiting
// games find it when nobody better has room), nor does any host take a doubted waiting game.
TEST(LobbyMatcherTest, OnlyACleanHostTakesCleanWaitingGames) {
  struct Case {
    const char* what;
    int hostRank, waitingRank;
    bool bTaken;
  };
  for (const Case& c : {Case{"clean and clean", 0, 0, true}, Case{"a doubted host", 2, 0, false},
                        Case{"a doubted waiting game", 0, 2, false}}) {
    MatcherFixture f;
    f.waiting(gameAt(1), 0.0, c.waitingRank);
    f.hosting(gameAt(2), 1.0, c.hostRank);
    EXPECT_EQ(f.matcher.joinerFor(gameAt(2), 1.0), c.bTaken ? gameAt(1) : 0) << c.what;
  }
}

// A clean game that a partner failed lately has paid once already: it meets no doubted game,
// however long it waited.
TEST(LobbyMatcherTest, ACleanGameFailedLatelyMeetsNoDoubtedOne) {
  MatcherFixture f;
  f.waiting(gameAt(1), -100.0);
  f.waiting(gameAt(9), -100.0);
  f.judge.paired(gameAt(9), gameAt(1), 0.0);
  f.judge.withdraw(gameAt(9), 0.5);  // its partner never came
  ASSERT_TRUE(f.judge.wasFailedLately(gameAt(1), 1.0));
  f.waiting(gameAt(2), -100.0, 4);  // doubted, and long patient
  for (const uint32_t n : {1u, 2u, 9u}) f.games.find(gameAt(n))->lastHeard = 1.0;
  EXPECT_EQ(f.matcher.forWaiting(gameAt(1), 1.0).kind, LobbyMatcher::Choice::WAIT);
  EXPECT_NE(f.matcher.forWaiting(gameAt(2), 1.0).other, gameAt(1));
}

// Filing and taking out games of several pools in any order keeps the index sound.
TEST(LobbyMatcherTest, TheIndexStaysSound) {
  MatcherFixture f;
  for (uint32_t n = 1; n <= 6; ++n) {
    LobbyGame& g = n % 2 ? f.waiting(gameAt(n), n) : f.hosting(gameAt(n), n);
    EXPECT_TRUE(f.matcher.isSound()) << "after filing " << n;
    if (n % 3 == 0) {
      f.matcher.unindex(gameAt(n), g);
      f.games.erase(gameAt(n));
      EXPECT_TRUE(f.matcher.isSound()) << "after taking out " << n;
    }
  }
  const LobbyGame& alone = *f.games.find(gameAt(1));
  EXPECT_TRUE(alone.bPoolShared);
}

}  // namespace
