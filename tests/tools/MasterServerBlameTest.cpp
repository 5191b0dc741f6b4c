// Whom the master server blames, on the registry's own clock: a failure is put on the one that
// failed, judged by what each did afterwards, and where the lobby cannot tell, on nobody; a
// player that a game of some address failed is kept from that address; and a record is not
// bought back with meetings, nor is it emptied by strangers filling the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "LobbyRun.h"
#include "LobbySimulation.h"

namespace {

constexpr double INTERVAL = LobbySimulation::INTERVAL, EXPIRY = LobbySimulation::EXPIRY;

// The lobby's lines of a kind ("failed: " unless named) that name `who` first (the one blamed,
// or the witness).
std::vector<std::string> failuresNaming(MasterServer& master, std::vector<std::string>& log, NetAddress who,
                                        const std::string& kind = "failed: ") {
  for (std::string& line : master.takeLog()) log.push_back(std::move(line));
  std::vector<std::string> named;
  for (const std::string& line : log)
    if (line.starts_with(kind + who.toString() + " ")) named.push_back(line);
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

// Players who come to a host and leave again are no no-shows, whenever its next heartbeat comes:
// the game puts its heartbeat off to a second after the last arrival or departure and is silent
// while full, so its count tells nothing of a quick leaver. Players a second apart into a host of
// 4 places, each leaving 5 s after its match (the host speaking only when a second passes without
// one coming or going); one joiner leaving a full host of 2 places, the host speaking a second
// later or only at its interval; joiners sharing one lossy address (a match sent again) leaving
// 2 s after it; joiners withdrawing sooner than a join takes (a lost registration looks the
// same). Their places are free at once in every case: that bounds what a troll's can cost.
TEST(MasterServerBlameTest, QuickLeaversAreNoNoShowsAtAnyPace) {
  struct Case {
    const char* what;
    int places;
    int joiners;
    double apart;            // between the joiners' arrivals
    double leaves;           // after its match
    double hostSpeaksAfter;  // the last WITHDRAW (when the host has room)
    bool bShared;            // the joiners share one address, the first one's match is lost once
    size_t noShows;
  };
  const Case cases[] = {
      {"players a second apart into a host of 4 places", 4, 12, 1.0, 5.0, 1.0, false, 0},
      {"players a second apart, the host speaking at its interval", 4, 12, 1.0, 5.0, 20.0, false, 0},
      {"a joiner leaving a full host of 2 places, the host speaking a second later", 2, 1, 1.0, 5.0, 1.0, false, 0},
      {"a joiner leaving a full host of 2 places, the host speaking at its interval", 2, 1, 1.0, 5.0, 14.0, false, 0},
      {"joiners of one lossy address leaving 2 s after their match", 4, 2, 2.5, 2.0, 14.0, true, 0},
      {"joiners withdrawing sooner than a join takes", 4, 3, 1.0, 0.5, 1.0, false, 0},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
    std::vector<NetAddress> joiners;
    for (int j = 0; j < c.joiners; ++j)
      joiners.push_back(c.bShared ? lobbyPlayer(0x0A4D0002, uint16_t(38702 + j)) : lobbyPlayer(0x0A000001 + uint32_t(j), 23007));
    // Every game hosting (the host, and waiting games told to host a pair): its places, its
    // players in and when its count last changed.
    struct Hosted {
      int places = 4, in = 0;
      double changedAt = 0.0, beatAt = 0.0;
    };
    std::map<NetAddress, Hosted, LobbyAddressOrder> hosted{{host, {c.places, 0, 0.0}}};
    std::vector<double> leaveAt(joiners.size(), -1.0);  // once it is in a game
    std::vector<NetAddress> in(joiners.size());
    double lastLeft = 0.0;
    run.beat(master, lobbyHost(1, c.places), host, 0.0);
    for (int tenth = 10; tenth < 600; ++tenth) {
      const double now = tenth / 10.0;
      for (size_t j = 0; j < joiners.size(); ++j) {
        const double arrives = 1.0 + c.apart * double(j);
        if (leaveAt[j] < 0.0 && !hosted.count(joiners[j]) && now >= arrives && std::fmod(now - arrives + 1e-9, 2.0) < 0.05) {
          const LobbyReplies replies = run.beat(master, lobbyWaitingGame(now - arrives < 0.05), joiners[j], now);
          const bool bLost = c.bShared && j == 0 && now - arrives < 0.05;  // its first match is lost
          for (const auto& [to, reply] : replies) {
            if (reply.kind != MasterServerDatagram::MATCH || to != joiners[j] || bLost) continue;
            const NetAddress joiner = reply.bHost ? reply.peer : to, itsHost = reply.bHost ? to : reply.peer;
            hosted.emplace(itsHost, Hosted{4, 0, now});
            const size_t k = size_t(std::find(joiners.begin(), joiners.end(), joiner) - joiners.begin());
            ++hosted[itsHost].in, hosted[itsHost].changedAt = now;
            leaveAt[k] = now + c.leaves, in[k] = itsHost;
          }
        } else if (leaveAt[j] > 0.0 && std::fabs(now - leaveAt[j]) < 0.05) {
          run.withdraw(master, joiners[j], now);
          --hosted[in[j]].in, hosted[in[j]].changedAt = lastLeft = now;
        }
      }
      for (auto& [at, h] : hosted) {
        const bool bFull = 1 + h.in >= h.places;  // a full host is silent
        const double wait = at == host && h.changedAt == lastLeft ? c.hostSpeaksAfter : 1.0;
        const bool bDue = std::fabs(now - h.changedAt - wait) < 0.05 || now - h.beatAt >= INTERVAL - 0.05;
        if (!bFull && bDue) run.beat(master, lobbyHost(1 + h.in, h.places), at, now), h.beatAt = now;
      }
    }
    master.tick(60.0);
    size_t noShows = 0;
    for (size_t j = 0; j < joiners.size(); ++j) {
      EXPECT_TRUE(leaveAt[j] > 0.0 || hosted.count(joiners[j])) << c.what << ", joiner " << j << " was never matched";
      noShows += failuresNaming(master, log, joiners[j]).size();
    }
    EXPECT_EQ(noShows, c.noShows) << c.what;
    EXPECT_GT(lastLeft, 0.0) << c.what;
    const NetAddress next = lobbyPlayer(0x0A4D0002, 48939);  // the places are free, and its address is not kept from it
    const LobbyReplies replies = run.beat(master, lobbyWaitingGame(true), next, 61.0);
    EXPECT_TRUE(std::any_of(replies.begin(), replies.end(), [&](const auto& r) { return r.first == next && r.second.kind == MasterServerDatagram::MATCH && !r.second.bHost; }))
        << c.what << ": not sent to a host with room at once";
  }
}

// Joiners of other addresses lose their joins to an honest host of 4 places one after another,
// nobody staying in between (each gives up and withdraws as the game does, and tries again): no
// line blames the host, it is not held, and the next player of another address is sent to it at
// once. Each lossy joiner is kept from it only for a join's time while it is the only host.
TEST(MasterServerBlameTest, JoinsLostInARowAtAnHonestHostBlameNobody) {
  for (const int lossy : {2, 3}) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
    run.beat(master, lobbyHost(1, 4), host, 0.0);
    for (int n = 0; n < lossy; ++n) {
      const double at = 1.0 + 12.0 * n;
      const NetAddress joiner = lobbyPlayer(0x0A000001 + uint32_t(n));
      run.beat(master, lobbyWaitingGame(true), joiner, at);
      ASSERT_EQ(run.peers(joiner), std::vector<NetAddress>{host}) << lossy << ", joiner " << n;
      run.withdraw(master, joiner, at + 8.0);                     // it gave up...
      run.beat(master, lobbyWaitingGame(true), joiner, at + 11.0);  // ...and tries again
      double sentAgainAt = at + 11.0;
      for (; sentAgainAt < at + 40.0 && run.peers(joiner).size() < 2; sentAgainAt += 2.0)
        run.beat(master, lobbyWaitingGame(false), joiner, sentAgainAt + 2.0);
      EXPECT_EQ(run.peers(joiner).size(), 2u) << lossy << ", joiner " << n << ": never sent to the only host again";
      EXPECT_LE(sentAgainAt - (at + 11.0), MasterServer::JOIN_FAILED_BY + 2.0) << lossy << ", joiner " << n;
      run.beat(master, lobbyHost(2, 4), host, sentAgainAt + 1.0);  // in, this time
      run.beat(master, lobbyHost(1, 4), host, sentAgainAt + 5.0);  // and gone again
      run.withdraw(master, joiner, sentAgainAt + 5.0);
    }
    const NetAddress next = lobbyPlayer(0x0B000001);
    run.beat(master, lobbyWaitingGame(true), next, 100.0);
    EXPECT_EQ(run.peers(next), std::vector<NetAddress>{host}) << lossy << ": the host is not held";
    EXPECT_EQ(master.counters().held, 0u) << lossy;
    for (int n = 0; n < lossy; ++n)
      EXPECT_TRUE(failuresNaming(master, log, lobbyPlayer(0x0A000001 + uint32_t(n))).empty()) << lossy;
    EXPECT_TRUE(failuresNaming(master, log, host).empty()) << lossy << ": " << failuresNaming(master, log, host).front();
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
    LobbySimulation crowd(1, LobbyStage::Loss(), MasterServerLimits());
    MasterServer& master = crowd.master;
    const uint32_t trollIp = 0x03000001, accomplices = 0x05000001;
    const auto accomplice = [&](int a, uint16_t port) { return lobbyPlayer(accomplices + uint32_t(a), port); };
    // A game of its own that hosts 2 places in their own pool, and one that joins it, stays 9 s
    // and comes back a second after it left.
    const auto host = [&](NetAddress at, double when) {
      LobbyScriptedPlayer& h = crowd.add(LobbyScriptedPlayer::HOST, at, when, false);
      h.script.places = 2;
      h.script.beatEvery = 5.0;
      h.script.keyword = "ours";
    };
    const auto joiner = [&](NetAddress at, double when) {
      LobbyScriptedPlayer& j = crowd.add(LobbyScriptedPlayer::PLAYER, at, when, false);
      j.script.stay = 9.0;
      j.script.comeBack = 1.0;
      j.script.keyword = "ours";
    };
    LobbyMatches run;
    double now = lobbyNoShows(master, run, trollIp, 6, 1.0, 10.0);
    for (int b = 0; b < std::min(count, 6); ++b) host(lobbyPlayer(trollIp, uint16_t(45000 + b)), now + 0.7 * b);
    for (int a = 0; a < count; ++a) {
      joiner(accomplice(a, 45000), now + 0.5 + 0.7 * (a % 6));
      host(accomplice(a, 46000), now + 0.3 * a);
      joiner(accomplice((a + 1) % count, 46001), now + 0.3 * a + 0.5);
    }
    crowd.now = now;
    crowd.runUntil(now + 240.0);
    now = crowd.now;
    size_t met = 0;
    for (const auto& p : crowd.stage.players) met += p->metAt >= 0.0 ? 1 : 0;
    EXPECT_GE(met, size_t(count)) << count << " addresses: they met";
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

namespace {

// Two waiting games paired, the join lost between them: the host gives up 5 s after its match,
// the joiner 8 s after it, each withdrawing (or, its WITHDRAW lost, coming back 3 s later) as the
// game does: nobody is blamed. A side that neither withdraws nor comes back (a troll gone silent
// after its match) failed its partner, once a join would have given up.
TEST(MasterServerBlameTest, APairThatLostItsJoinBlamesNobodyButASilentSide) {
  struct Case {
    const char* what;
    bool bHostStands, bJoinerStands, bWithdrawalsLost;
    size_t hostBlamed, joinerBlamed;
  };
  const Case cases[] = {
      {"both give up as the game does", true, true, false, 0, 0},
      {"both give up, their WITHDRAWs lost", true, true, true, 0, 0},
      {"the joiner goes silent", true, false, false, 0, 1},
      {"the host goes silent", false, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    MasterServer master(INTERVAL, EXPIRY);
    LobbyMatches run;
    std::vector<std::string> log;
    const NetAddress first = lobbyPlayer(0x0A000001, 23007), second = lobbyPlayer(0x0A000002, 23007);
    run.beat(master, lobbyWaitingGame(true), first, 0.0);
    run.beat(master, lobbyWaitingGame(true), second, 1.0);
    ASSERT_EQ(run.peers(second), std::vector<NetAddress>{first}) << c.what;
    ASSERT_TRUE(run.got[first].front().bHost) << c.what;  // the longer waiting one hosts
    const auto standBy = [&](NetAddress who, double givesUpAt) {
      if (!c.bWithdrawalsLost) run.withdraw(master, who, givesUpAt);
      run.beat(master, lobbyWaitingGame(true), who, givesUpAt + 3.0);  // Try again
    };
    if (c.bHostStands) standBy(first, 6.0);
    if (c.bJoinerStands) standBy(second, 9.0);
    master.tick(40.0);
    EXPECT_EQ(failuresNaming(master, log, first).size(), c.hostBlamed) << c.what;
    EXPECT_EQ(failuresNaming(master, log, second).size(), c.joinerBlamed) << c.what;
  }
}

}  // namespace

namespace {

// A joiner sent to a hosted game whose match and the two sent again were lost asks on past a
// pair's match time: the host still takes it, so it gets its match again, blamed by nobody.
TEST(MasterServerBlameTest, AJoinerWhoseMatchesWereLostGetsItAgainWhileAJoinTries) {
  MasterServer master(INTERVAL, EXPIRY);
  LobbyMatches run;
  std::vector<std::string> log;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), joiner = lobbyPlayer(0x0A000002, 23007);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  for (const double at : {1.0, 3.0, 5.0, 7.0}) run.beat(master, lobbyWaitingGame(at == 1.0), joiner, at);
  EXPECT_EQ(run.peers(joiner), std::vector<NetAddress>(4, host));
  for (std::string& line : master.takeLog()) log.push_back(std::move(line));
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("ignored"); }));
  EXPECT_EQ(master.counters().resent, 3u);
}

}  // namespace
