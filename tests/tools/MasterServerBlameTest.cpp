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

// A troll and an honest player are sent to one host of 4 places, the troll first; the host's
// count rises once (the honest player came) and the troll neither withdraws nor comes back. The
// lobby cannot tell which came: it blames neither, and a later session of the troll from the
// same port tells nothing either.
TEST(MasterServerBlameTest, ASilentJoinersAbsenceIsNotPutOnThePlayerWhoCame) {
  MasterServer master(INTERVAL, EXPIRY);
  LobbyMatches run;
  std::vector<std::string> log;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), honest = lobbyPlayer(0x0A000001, 23007);
  const NetAddress troll = lobbyPlayer(0x03000001, 30000);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), troll, 1.0);
  run.beat(master, lobbyWaitingGame(true), honest, 1.2);
  ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{host});
  ASSERT_EQ(run.peers(honest), std::vector<NetAddress>{host});
  run.beat(master, lobbyHost(2, 4), host, 2.5);   // one of them came
  run.beat(master, lobbyHost(2, 4), host, 20.0);  // and nobody else
  run.beat(master, lobbyHost(2, 4), host, 40.0);
  master.tick(41.0);
  EXPECT_TRUE(failuresNaming(master, log, honest).empty()) << failuresNaming(master, log, honest).front();
  EXPECT_EQ(master.counters().failedJoins, 0u);
}

// A joiner that takes the last place of a host of 2 places (which is then full and silent) and
// withdraws 5 s after its match left the host's game if the host speaks a second later, as the
// game does when a player leaves; not if its next heartbeat comes only at its interval.
TEST(MasterServerBlameTest, AQuickLeaverOfAFullHostIsNoNoShow) {
  struct Case {
    const char* what;
    double hostSpeaksAfter;  // the WITHDRAW
    size_t failures;
  };
  const Case cases[] = {
      {"it left the game: the host speaks a second later", 1.0, 0},
      {"it never came: the host speaks at its interval", 14.0, 1},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007), leaver = lobbyPlayer(0x0A000001, 23007);
    run.beat(master, lobbyHost(1, 2), host, 0.0);
    run.beat(master, lobbyWaitingGame(true), leaver, 1.0);
    ASSERT_EQ(run.peers(leaver), std::vector<NetAddress>{host}) << c.what;
    run.withdraw(master, leaver, 6.0);
    run.beat(master, lobbyHost(1, 2), host, 6.0 + c.hostSpeaksAfter);
    EXPECT_EQ(failuresNaming(master, log, leaver).size(), c.failures) << c.what;
    run.beat(master, lobbyWaitingGame(true), leaver, 25.0);  // it plays again
    EXPECT_EQ(run.peers(leaver).size(), c.failures == 0 ? 2u : 1u) << c.what << ": sent to the host again";
  }
}

// Joiners that share one address over a lossy link, and two hosts of another: each joiner
// comes in a second after it has its match and leaves a second later, before its host spoke (the
// game puts its heartbeat off to a second after the last arrival or departure, so the count it
// then shows is unchanged); one match is lost and sent again 2 s later. None of them is a
// no-show, and the address's next session still finds a host. A session that withdraws as soon,
// its host speaking only at its interval, or sooner than a join takes, is one.
TEST(MasterServerBlameTest, QuickLeaversSharingALossyAddressKeepTheirHosts) {
  struct Case {
    const char* what;
    double quickLeaves;      // after its match
    double hostSpeaksAfter;  // each WITHDRAW
    size_t failures;
  };
  const Case cases[] = {
      {"they left the game: the host speaks a second later", 2.0, 1.0, 0},
      {"they never came: the host speaks at its interval", 2.0, 14.0, 2},
      {"one withdrew sooner than a join takes", 0.5, 1.0, 1},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress first = lobbyPlayer(0x0A4D0001, 23007), second = lobbyPlayer(0x0A4D0001, 37110);
    const NetAddress lossy = lobbyPlayer(0x0A4D0002, 38702), quick = lobbyPlayer(0x0A4D0002, 40699);
    const NetAddress next = lobbyPlayer(0x0A4D0002, 48939);
    run.beat(master, lobbyHost(1, 4), first, 0.0);
    run.beat(master, lobbyHost(1, 4), second, 0.1);
    run.beat(master, lobbyWaitingGame(true), lossy, 1.0);  // its match is lost...
    run.beat(master, lobbyWaitingGame(false), lossy, 3.0);  // ...and sent again as it asks
    run.beat(master, lobbyWaitingGame(true), quick, 3.5);
    ASSERT_EQ(run.peers(lossy).size(), 2u) << c.what;
    ASSERT_EQ(run.peers(quick).size(), 1u) << c.what;
    const NetAddress lossyHost = run.peers(lossy).front(), quickHost = run.peers(quick).front();
    ASSERT_NE(lossyHost.toString(), quickHost.toString()) << c.what;
    const double quickAt = 3.5 + c.quickLeaves, lossyAt = 5.7;  // 4.7 s after its first match
    run.withdraw(master, quick, quickAt);
    run.withdraw(master, lossy, lossyAt);
    run.beat(master, lobbyHost(1, 4), quickHost, quickAt + c.hostSpeaksAfter);
    run.beat(master, lobbyHost(1, 4), lossyHost, lossyAt + c.hostSpeaksAfter);
    EXPECT_EQ(failuresNaming(master, log, lossy).size() + failuresNaming(master, log, quick).size(), c.failures)
        << c.what;
    if (c.failures == 0) {
      run.beat(master, lobbyWaitingGame(true), next, 9.0);
      EXPECT_EQ(run.peers(next).size(), 1u) << c.what << ": no suitable game found";
    }
  }
}

// Joiners of different addresses sent to one host, each in and out before the host spoke (1 s to
// 7.5 s after its match), all wait for the host's next heartbeat together: a second later, none is
// a no-show; only at its interval, each is. A host holds as many of them as it has places (the
// oldest of more is forgiven).
TEST(MasterServerBlameTest, QuickLeaversOfOneHostAreAllJudgedByItsNextHeartbeat) {
  struct Case {
    const char* what;
    int leavers;
    double hostSpeaksAfter;  // the last WITHDRAW
    int forgiven;            // the oldest leavers judged by nobody
  };
  const Case cases[] = {
      {"two left the game: the host speaks a second later", 2, 1.0, 2},
      {"two never came: the host speaks at its interval", 2, 14.0, 0},
      {"six never came: the host holds the last four", 6, 14.0, 2},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
    run.beat(master, lobbyHost(1, 4), host, 0.0);
    std::vector<NetAddress> leavers;
    double lastLeft = 0.0;
    for (int i = 0; i < c.leavers; ++i) {  // two on their way at once, each leaving 2 s after its match
      leavers.push_back(lobbyPlayer(0x0A000001 + uint32_t(i), 23007));
      run.beat(master, lobbyWaitingGame(true), leavers.back(), 1.0 + 0.5 * i);
      ASSERT_EQ(run.peers(leavers.back()), std::vector<NetAddress>{host}) << c.what << ", leaver " << i;
      if (i > 0) run.withdraw(master, leavers[size_t(i - 1)], lastLeft = 2.0 + 0.5 * i);
    }
    run.withdraw(master, leavers.back(), lastLeft += 0.5);
    run.beat(master, lobbyHost(1, 4), host, lastLeft + c.hostSpeaksAfter);
    for (int i = 0; i < c.leavers; ++i)
      EXPECT_EQ(failuresNaming(master, log, leavers[size_t(i)]).size(), i < c.forgiven ? 0u : 1u) << c.what << ", leaver " << i;
  }
}

// A joiner whose join is lost on its own side (it gives up and withdraws as the game does) at a
// host whose count shows a player of another address that it took a moment before: the host is
// not blamed, and the joiner, back, is sent to it again at once, also when the host has just
// shown one more; a second loss there is a failure of the host's as before. Not when that count
// fell back (a fake's, raised now and then): the joiner is kept from it, and tries it again only
// later.
TEST(MasterServerBlameTest, AJoinLostOnTheJoinersSideCostsOnlyTheJoiner) {
  struct Case {
    const char* what;
    int countAfterwards;  // the host's count a second after it showed the other player
    bool bOneMoreJustBefore;  // the host shows another a second before the joiner is back
    bool bSentAgainAtOnce;
  };
  const Case cases[] = {
      {"the host still shows the player it took", 2, false, true},
      {"the host shows one more as the joiner comes back", 2, true, true},
      {"the host's count fell back", 1, false, false},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007), other = lobbyPlayer(0x0A000001, 23007);
    const NetAddress lossy = lobbyPlayer(0x0A000002, 23007);
    run.beat(master, lobbyHost(1, 4), host, 0.0);
    run.beat(master, lobbyWaitingGame(true), other, 1.0);
    run.beat(master, lobbyHost(2, 4), host, 2.3);  // it came in
    run.beat(master, lobbyHost(c.countAfterwards, 4), host, 3.3);
    run.beat(master, lobbyWaitingGame(true), lossy, 4.0);
    ASSERT_EQ(run.peers(lossy), std::vector<NetAddress>{host}) << c.what;
    run.withdraw(master, lossy, 12.0);  // it gave up...
    if (c.bOneMoreJustBefore) {
      const NetAddress late = lobbyPlayer(0x0A000003, 23007);
      run.beat(master, lobbyWaitingGame(true), late, 13.0);
      ASSERT_EQ(run.peers(late), std::vector<NetAddress>{host}) << c.what;
      run.beat(master, lobbyHost(3, 4), host, 14.0);
    }
    run.beat(master, lobbyWaitingGame(true), lossy, 15.0);  // ...and tries again
    EXPECT_EQ(run.peers(lossy).size(), c.bSentAgainAtOnce ? 2u : 1u) << c.what;
    const std::vector<std::string> failures = failuresNaming(master, log, lossy);
    ASSERT_EQ(failures.size(), 1u) << c.what;
    EXPECT_EQ(failures[0].find("took others") != std::string::npos, c.bSentAgainAtOnce) << c.what << ": " << failures[0];
    for (double t = 17.0; t < 40.0 && run.peers(lossy).size() < 2; t += 2.0) run.beat(master, lobbyWaitingGame(false), lossy, t);
    EXPECT_EQ(run.peers(lossy).size(), 2u) << c.what << ": never sent to the only host again";
    if (!c.bSentAgainAtOnce) continue;
    run.withdraw(master, lossy, 23.0);  // lost again there...
    run.beat(master, lobbyWaitingGame(true), lossy, 26.0);
    EXPECT_EQ(run.peers(lossy).size(), 2u) << c.what << ": sent at once after a second loss there";
    ASSERT_EQ(failuresNaming(master, log, lossy).size(), 2u) << c.what;
    EXPECT_EQ(failuresNaming(master, log, lossy)[1].find("took others"), std::string::npos) << c.what;
  }
}

// An honest player paired with a troll's session that withdraws at once is kept from that
// address, whichever side hosts: once it hosts a game with room, the troll's next session is not
// sent to it, however long it asks.
TEST(MasterServerBlameTest, AnAddressThatFailedAPlayerIsNotPairedAgainWithIt) {
  MasterServer master(INTERVAL, EXPIRY);
  LobbyMatches run;
  const NetAddress honest = lobbyPlayer(0x0A000001, 23007);
  const NetAddress troll = lobbyPlayer(0x03000001, 30000), next = lobbyPlayer(0x03000001, 30001);
  run.beat(master, lobbyWaitingGame(true), honest, 0.0);
  run.beat(master, lobbyWaitingGame(true), troll, 1.0);
  ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{honest});
  run.withdraw(master, troll, 1.1);   // a no-show
  run.withdraw(master, honest, 6.0);  // it gave up...
  run.beat(master, lobbyHost(1, 4), honest, 9.0);  // ...and hosts a game of its own
  for (double t = 1.5; t < 40.0; t += 2.0) run.beat(master, lobbyWaitingGame(t == 1.5), next, t);
  EXPECT_TRUE(run.peers(next).empty()) << "sent to the player its address failed";
}

// A newcomer behind that troll's address whose own feet have spoken (it joined another host and
// was shown there, then left) is not kept from the host the troll failed: when that host's count
// falls, freeing a place, the newcomer waiting gets it at once, as it would by its own next ask.
TEST(MasterServerBlameTest, ANewcomerWhoseFeetSpokeIsTakenByAHostItsAddressFailed) {
  MasterServer master(INTERVAL, EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), other = lobbyPlayer(0xC0A80002, 23007);
  const NetAddress troll = lobbyPlayer(0x03000001, 30000), newcomer = lobbyPlayer(0x03000001, 41000);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), troll, 1.0);
  ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{host});
  run.withdraw(master, troll, 1.1);  // a no-show
  run.beat(master, lobbyHost(4, 4), host, 2.0);  // others filled it
  run.beat(master, lobbyHost(1, 2), other, 20.0);
  run.beat(master, lobbyWaitingGame(true), newcomer, 20.5);
  ASSERT_EQ(run.peers(newcomer), std::vector<NetAddress>{other});
  run.beat(master, lobbyHost(2, 2), other, 21.5);  // it came in...
  run.withdraw(master, newcomer, 25.0);           // ...and left
  run.beat(master, lobbyWaitingGame(true), newcomer, 26.0);
  run.beat(master, lobbyHost(3, 4), host, 26.5);  // a place at the host the troll failed
  EXPECT_EQ(run.peers(newcomer), (std::vector<NetAddress>{other, host}));
}

// A troll's address, doubted for its no-shows, meets 5, 8 or 16 addresses of its own again and
// again in a pool of their own (it hosts, its count shows the joiner, which stays 9 s), and those
// addresses meet each other the same way: however many they are, its record is not bought back,
// and a new session of the troll is not paired with a newcomer at once.
TEST(MasterServerBlameTest, MeetingsWithManyAddressesOfItsOwnBuyATrollNothing) {
  for (const int count : {5, 8, 16}) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyWorld world(master);
    const uint32_t trollIp = 0x03000001, accomplices = 0x05000001;
    const auto accomplice = [&](int a, uint16_t port) { return lobbyPlayer(accomplices + uint32_t(a), port); };
    LobbyMatches run;
    double now = lobbyNoShows(master, run, trollIp, 6, 1.0, 10.0);
    for (int b = 0; b < std::min(count, 6); ++b) {
      std::vector<NetAddress> joiners;
      for (int a = b; a < count; a += 6) joiners.push_back(accomplice(a, 45000));
      world.addBoughtPair(lobbyPlayer(trollIp, uint16_t(45000 + b)), joiners, now + 0.7 * b);
    }
    for (int a = 0; a < count; ++a) world.addBoughtPair(accomplice(a, 46000), {accomplice((a + 1) % count, 46001)}, now + 0.3 * a);
    world.now = now;
    world.runUntil(now + 240.0);
    now = world.now;
    EXPECT_GE(master.counters().matches, uint64_t(count)) << count << " addresses: they met";
    const NetAddress newcomer = lobbyPlayer(0x0C000001), troll = lobbyPlayer(trollIp, 31000);
    run.beat(master, lobbyWaitingGame(true), newcomer, now);
    run.beat(master, lobbyWaitingGame(true), troll, now + 0.5);
    EXPECT_TRUE(run.peers(troll).empty()) << count << " addresses: the troll's record was bought back";
  }
}

// What a meeting adds to an address's record depends on whom it was with: a first meeting with
// an address that meets others counts whole, one with an address met lately nothing more, one
// with an address that meets nobody else (or only addresses this one meets too) an eighth, one
// with a doubted address as little as its doubt says.
TEST(MasterServerBlameTest, MeetingWeightDependsOnWhomTheyMet) {
  const uint32_t self = 0x0A000001, other = 0x0B000001, third = 0x0C000001, fourth = 0x0D000001;
  const double now = 100.0;
  AddressRecord mine, theirs;
  theirs.notePartner(third, now);
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, other, &theirs, now), 1.0) << "an address that meets others";
  mine.notePartner(other, now);
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, other, &theirs, now), 0.0) << "an address met lately";
  const double later = now + 2 * AddressRecord::MEMORY;
  theirs.notePartner(fourth, later);
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, other, &theirs, later), 1.0) << "met long ago";
  AddressRecord lone;
  lone.notePartner(self, now);
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, fourth, &lone, now), AddressRecord::LONE_PARTNER) << "one that meets only us";
  AddressRecord circle;  // meets only addresses this one meets too
  circle.notePartner(other, now);
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, fourth, &circle, now), AddressRecord::LONE_PARTNER) << "one of our own circle";
  AddressRecord doubted;
  doubted.notePartner(third, now);
  doubted.blame = 3.0;
  doubted.at = now;
  EXPECT_DOUBLE_EQ(mine.meetingWorth(self, fourth, &doubted, now), 1.0 / 4.0) << "a doubted address";
}

// With room for 8 entries in each table, a troll's doubted address record is kept while clean
// records of 20 players' addresses come and go: its new session is still doubted, and not paired
// with a newcomer at once.
TEST(MasterServerBlameTest, FullTablesEvictCleanRecordsBeforeDoubtedOnes) {
  MasterServerLimits limits;
  limits.trackedAddresses = 8;
  MasterServer master(INTERVAL, EXPIRY, limits);
  LobbyMatches run;
  const uint32_t trollIp = 0x03000001;
  double now = lobbyNoShows(master, run, trollIp, 3, 1.0, 10.0);
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
  for (uint32_t p = 0; p < 20; ++p, now += 3.0) {  // each joins, shows and leaves
    run.beat(master, lobbyHost(1, 4), host, now);
    run.beat(master, lobbyWaitingGame(true), lobbyPlayer(0x0D000001 + p), now + 0.5);
    run.beat(master, lobbyHost(2, 4), host, now + 1.5);
    run.withdraw(master, lobbyPlayer(0x0D000001 + p), now + 2.0);
  }
  run.withdraw(master, host, now);
  EXPECT_GT(master.counters().evictedAddresses, 0u) << "the table was full";
  const NetAddress newcomer = lobbyPlayer(0x0C000001), troll = lobbyPlayer(trollIp, 31000);
  run.beat(master, lobbyWaitingGame(true), newcomer, now + 1.0);
  run.beat(master, lobbyWaitingGame(true), troll, now + 1.5);
  EXPECT_TRUE(run.peers(troll).empty()) << "the troll's record was evicted";
}

}  // namespace
