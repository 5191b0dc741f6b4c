// The master server's matching as players see it, on the registry's own clock: hosts with room
// are offered in turn, a host is judged by its players' feet (a joiner that comes back as a
// join fails), a no-show or a full host's silence holds nobody, a match the player never saw
// is sent again, holds and memories are kept per game (address and port), and a new session of
// a game replaces its earlier one. Crowds play the game's own timing (LobbySimulation).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "LobbyRun.h"
#include "LobbySimulation.h"
#include "support/LobbyCrowdOutcome.h"

namespace {

constexpr double LOBBY_INTERVAL = LobbySimulation::INTERVAL, LOBBY_EXPIRY = LobbySimulation::EXPIRY;

// One fake (at the lowest address, so that an order by address would offer it first) among
// three honest hosts of four places, and a stream of 40 players, one every 2 s, from addresses
// of their own. A fake whose count shows players come and go gets a fair share of turns until
// players' feet hold it, and the 90th-percentile wait to be in a game with someone stays under
// 10 s. One that lets nobody in and shows nobody looks like an honest host whose joins were lost:
// it is never held, and costs each player one trip (a join's 8 s, the 3 s to try again and its next ask).
// Nobody is sent back to a fake, and every player meets.
TEST(MasterServerMatchingTest, AFakeThatRaisesItsCountNowAndThenGetsAFairShare) {
  struct Case {
    const char* what;
    std::function<int(int)> count;
    size_t sessionsToFake;
    double p90;
  };
  const Case cases[] = {
      {"raises its count now and then", [](int beat) { return beat % 5 == 4 ? 2 : 1; }, 3, 10.0},
      {"shows 1 of 4 and never more", [](int) { return 1; }, 40, 14.0},
      {"raises its count at every other heartbeat", [](int beat) { return 1 + beat % 2; }, 3, 10.0},
  };
  for (const Case& c : cases) {
    LobbySimulation crowd(1, LobbyStage::Loss(), MasterServerLimits());
    const NetAddress fake = lobbyPlayer(0x01000001, 23007);
    crowd.add(LobbyScriptedPlayer::FAKE_HOST, fake, 0.0, false).script.count = c.count;
    std::vector<LobbyScriptedPlayer*> hosts;
    for (uint32_t h = 1; h <= 3; ++h) hosts.push_back(&crowd.add(LobbyScriptedPlayer::HOST, lobbyPlayer(0xC0A80000 + h, 23007), 0.1 * h));
    for (uint32_t p = 1; p <= 40; ++p) crowd.add(LobbyScriptedPlayer::PLAYER, lobbyPlayer(0x0A000000 + p, 23007), 1.0 + 2.0 * (p - 1));
    crowd.runUntil(200.0);

    const std::vector<double> waits = LobbyCrowdOutcome::sorted(crowd.waits());
    EXPECT_LT(waits.back(), 1e9) << c.what << ": players who never met";
    EXPECT_LT(LobbyCrowdOutcome::percentile(waits, 90), c.p90) << c.what;
    // Less than a fair share: the fake is one of four hosts at first; once players come back
    // from it, it gets one only when nobody better has room.
    EXPECT_LE(crowd.matchesWith(fake).size(), c.sessionsToFake) << c.what;
    for (const auto& p : crowd.stage.players) {
      std::vector<double> tries;
      for (const auto& [at, peer] : p->matched)
        if (peer == fake) tries.push_back(at);
      for (size_t i = 1; i < tries.size(); ++i)
        EXPECT_GE(tries[i] - tries[i - 1], MasterServer::REJOIN_HOLD) << c.what << ": " << p->address.toString() << " was sent back to the fake";
    }
    for (const LobbyScriptedPlayer* host : hosts) EXPECT_EQ(host->refusedFull, 0) << c.what << ": a host was sent more players than its places";
    std::cout << "fake that " << c.what << ": " << crowd.matchesWith(fake).size() << " sessions sent to it, "
              << "90th-percentile wait " << LobbyCrowdOutcome::percentile(waits, 90) << " s, longest " << waits.back() << " s\n";
  }
}

// A host sent a player who never comes (a stranger, a closed laptop) is never held: the next
// player is sent at once while it has room, and the no-show's place is free again at its first
// heartbeat after the time a join takes (nothing counts against the host, nor against the
// stranger, whose feet tell nothing). A
// host of 2 places that takes a player is full and silent; when the player leaves, its WITHDRAW
// gets the waiting player sent at once, and the player who left is not kept from it.
TEST(MasterServerMatchingTest, ANoShowOrAFullHostsSilenceHoldsNobody) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), stranger = lobbyPlayer(0x0B000001);
  run.beat(master, lobbyHost(2), host, 0.0);  // its own client and a player
  run.beat(master, lobbyWaitingGame(true), stranger, 1.0);
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(1), 2.0);
  EXPECT_EQ(run.sentTo(host), 2u) << "the player after the no-show is sent at once";
  run.beat(master, lobbyHost(3), host, 3.3);  // player 1 is in
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(2), 5.0);
  EXPECT_TRUE(run.peers(lobbyPlayer(2)).empty()) << "the stranger may still be on its way";
  run.beat(master, lobbyHost(2), host, 15.0);  // a player left
  EXPECT_EQ(run.peers(lobbyPlayer(2)), std::vector<NetAddress>{host}) << "the stranger's place is free";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(3), 16.0);
  EXPECT_EQ(run.peers(lobbyPlayer(3)), std::vector<NetAddress>{host}) << "and the next player's";

  const NetAddress small = lobbyPlayer(0xC0A80002, 23007), leaver = lobbyPlayer(4), next = lobbyPlayer(5);
  run.beat(master, lobbyHost(1, 2), small, 30.0);
  run.beat(master, lobbyWaitingGame(true), leaver, 31.0);
  ASSERT_EQ(run.peers(leaver), std::vector<NetAddress>{small});
  // The leaver is in at once: 2 of 2, and silent while it plays.
  run.beat(master, lobbyWaitingGame(true), next, 35.0);
  EXPECT_TRUE(run.peers(next).empty()) << "no place while it is full";
  run.withdraw(master, leaver, 42.0);  // it played 11 s
  EXPECT_EQ(run.peers(next), (std::vector<NetAddress>{small})) << "sent at once, as the leaver withdraws";
  run.beat(master, lobbyHost(1, 2), small, 43.0);
  run.beat(master, lobbyWaitingGame(true), leaver, 44.0);  // "Try again"
  run.withdraw(master, next, 60.0);
  run.beat(master, lobbyHost(1, 2), small, 61.0);
  EXPECT_EQ(run.peers(leaver), (std::vector<NetAddress>{small, small})) << "the player who left is not kept from it";
  EXPECT_EQ(master.counters().held, 0u);
  EXPECT_EQ(master.counters().failedJoins, 0u) << "the stranger never came nor withdrew: nothing tells why";
}

// Players 1-3 (from addresses of their own) cannot stay in a game: the host's count shows each
// come and then drops it while it is still trying; each comes back from the same address and
// port 9 s after its match and asks 2 s later. A host whose count took back one player is held by
// nobody; once three addresses failed with it so, none staying in between, it is held. A player
// is not sent again to a host it failed with, for two minutes.
TEST(MasterServerMatchingTest, AHostIsHeldOnlyOnFailuresFromSeveralAddresses) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), other = lobbyPlayer(0xC0A80002, 23007);
  run.beat(master, lobbyHost(1), host, 0.0);
  double t = 0.0;
  for (uint32_t p = 1; p <= 3; ++p) {
    t += 20.0;
    const NetAddress player = lobbyPlayer(p);
    run.beat(master, lobbyWaitingGame(true), player, t);
    for (int ask = 1; ask <= 15 && run.peers(player).empty(); ++ask) run.beat(master, lobbyWaitingGame(false), player, t += 2.0);
    ASSERT_EQ(run.peers(player), std::vector<NetAddress>{host}) << "player " << p;
    run.beat(master, lobbyHost(2), host, t + 1.0);  // in...
    run.beat(master, lobbyHost(1), host, t + 3.0);  // ...and out
    run.withdraw(master, player, t + 8.0);
    run.beat(master, lobbyWaitingGame(true), player, t + 9.0);  // back, from the same port...
    run.beat(master, lobbyWaitingGame(false), player, t + 11.0);  // ...and asking
    EXPECT_EQ(master.counters().held, p < 3 ? 0u : 1u) << "after player " << p;
    const std::vector<NetAddress> peers = run.peers(player);
    EXPECT_EQ(std::count(peers.begin(), peers.end(), host), 1) << "player " << p << " sent back to it";
    run.beat(master, lobbyHost(1), host, t + 11.5);  // the players never showed
    run.withdraw(master, player, t + 12.0);          // and this one gave up
  }
  EXPECT_EQ(master.counters().failedJoins, 3u);
  run.beat(master, lobbyHost(1), other, t + 13.0);
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(4), t + 14.0);
  EXPECT_EQ(run.peers(lobbyPlayer(4)), std::vector<NetAddress>{other}) << "the held host gets nobody";
  run.withdraw(master, other, t + 79.0);
  run.beat(master, lobbyHost(1), host, t + 80.0);  // the hold is over
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(5), t + 81.0);
  for (double ask = t + 83.0; ask < t + 120.0 && run.peers(lobbyPlayer(5)).empty(); ask += 2.0)
    run.beat(master, lobbyWaitingGame(false), lobbyPlayer(5), ask);
  EXPECT_EQ(run.peers(lobbyPlayer(5)), std::vector<NetAddress>{host}) << "nobody better has room";
}

// Two players behind one address: the one that fails its join is kept from that host, the other
// is still sent there. A fake that lets nobody in and an honest host behind one router: the fake
// costs each player one trip, the honest host keeps getting players.
TEST(MasterServerMatchingTest, SharedAddressKeepsItsPlayersAndHostsApart) {
  {
    MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
    LobbyMatches run;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
    const NetAddress first = lobbyPlayer(0x0A000001, 23007), second = lobbyPlayer(0x0A000001, 50123);
    run.beat(master, lobbyHost(1), host, 0.0);
    run.beat(master, lobbyWaitingGame(true), first, 1.0);
    run.withdraw(master, first, 9.0);
    run.beat(master, lobbyWaitingGame(true), first, 10.0);  // back: it could not get in
    EXPECT_EQ(run.peers(first), std::vector<NetAddress>{host}) << "not sent back";
    run.withdraw(master, first, 10.5);  // and gave up
    run.beat(master, lobbyWaitingGame(true), second, 11.0);
    for (double t = 13.0; t < 40.0 && run.peers(second).empty(); t += 2.0) run.beat(master, lobbyWaitingGame(false), second, t);
    EXPECT_EQ(run.peers(second), std::vector<NetAddress>{host}) << "the other player of that address is (once nobody better is there)";
  }
  {  // One that gave up on the host and left for good: nothing counts against the host, and the
     // other player of its address is sent there at once.
    MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
    LobbyMatches run;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007), stranger = lobbyPlayer(0x0B000001);
    const NetAddress first = lobbyPlayer(0x0A000001, 23007), second = lobbyPlayer(0x0A000001, 50123);
    run.beat(master, lobbyHost(1), host, 0.0);
    run.beat(master, lobbyWaitingGame(true), first, 1.0);
    ASSERT_EQ(run.peers(first), std::vector<NetAddress>{host});
    run.withdraw(master, first, 9.0);  // it gave up
    run.beat(master, lobbyWaitingGame(true), second, 9.5);
    EXPECT_EQ(run.peers(second), std::vector<NetAddress>{host}) << "sent to the host its neighbour could not reach";
    run.beat(master, lobbyWaitingGame(true), stranger, 10.0);
    EXPECT_EQ(run.peers(stranger), std::vector<NetAddress>{host}) << "the host is not doubted";
  }
  LobbySimulation crowd(1, LobbyStage::Loss(), MasterServerLimits());
  const NetAddress fake = lobbyPlayer(0xC6336401, 23007), honest = lobbyPlayer(0xC6336401, 23008);
  crowd.add(LobbyScriptedPlayer::FAKE_HOST, fake, 0.0, false).script.count = [](int) { return 1; };
  const LobbyScriptedPlayer& host = crowd.add(LobbyScriptedPlayer::HOST, honest, 0.5);
  for (uint32_t p = 1; p <= 12; ++p) crowd.add(LobbyScriptedPlayer::PLAYER, lobbyPlayer(0x0A000000 + p, 23007), 1.0 + 3.0 * (p - 1)).script.stay = 10.0;
  crowd.runUntil(120.0);
  const std::vector<double> toFake = crowd.matchesWith(fake);
  ASSERT_FALSE(toFake.empty()) << "the fake had its turn";
  const double firstToFake = *std::min_element(toFake.begin(), toFake.end());
  for (const auto& p : crowd.stage.players)
    EXPECT_LE(std::count_if(p->matched.begin(), p->matched.end(), [&](const auto& m) { return m.second == fake; }), 1)
        << p->address.toString() << ": sent to the fake again";
  EXPECT_GT(std::count_if(host.arrivals.begin(), host.arrivals.end(), [&](double at) { return at > firstToFake + 12.0; }), 0)
      << "the honest host of that address had players after the fake's players came back";
  const std::vector<double> waits = crowd.waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), -1.0), 0) << "players who never met";
}

// A match the player never saw goes out again, the same, to both sides, while it is fresh: to
// a waiting game that asks again (its heartbeat every 2 s) and to one that registers again (its
// REGISTERED was lost, so it took no match). Its place at the host is counted once. Asking
// after the match time, it is matched anew and kept apart from nobody.
TEST(MasterServerMatchingTest, LostMatchIsSentAgainToAPlayerThatAsksAgain) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
  const NetAddress asker = lobbyPlayer(1), registrant = lobbyPlayer(2), late = lobbyPlayer(3), third = lobbyPlayer(4);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), asker, 1.0);
  const LobbyReplies again = run.beat(master, lobbyWaitingGame(false), asker, 3.0);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].first, asker);
  EXPECT_EQ(again[0].second.peer, host);
  EXPECT_FALSE(again[0].second.bHost);
  EXPECT_EQ(again[1].first, host);
  EXPECT_EQ(again[1].second.peer, asker);
  EXPECT_TRUE(again[1].second.bHost);

  run.beat(master, lobbyWaitingGame(true), registrant, 4.0);
  const LobbyReplies registered = run.beat(master, lobbyWaitingGame(true), registrant, 7.0);
  ASSERT_EQ(registered.size(), 3u);
  EXPECT_EQ(registered[0].second.kind, MasterServerDatagram::REGISTERED) << "first, so that the game takes the match";
  EXPECT_EQ(registered[1].second.peer, host);
  EXPECT_EQ(master.counters().matches, 2u);
  EXPECT_EQ(master.counters().resent, 2u);
  run.beat(master, lobbyWaitingGame(true), third, 7.5);
  EXPECT_EQ(run.peers(third), std::vector<NetAddress>{host}) << "its last place: each player counted once";

  run.beat(master, lobbyWaitingGame(true), late, 8.0);
  EXPECT_TRUE(run.peers(late).empty()) << "the host is full by its count";
  run.beat(master, lobbyWaitingGame(false), late, 9.0);  // nobody for it yet: an ask changes nothing
  const NetAddress partner = lobbyPlayer(5);
  run.beat(master, lobbyWaitingGame(true), partner, 10.0);
  ASSERT_EQ(run.peers(late), std::vector<NetAddress>{partner});
  EXPECT_TRUE(run.got[late][0].bHost) << "it waited longer";
  const LobbyReplies pairAgain = run.beat(master, lobbyWaitingGame(false), partner, 12.0);
  ASSERT_EQ(pairAgain.size(), 2u) << "a pair's match goes out again too";
  EXPECT_EQ(pairAgain[1].first, late);
  EXPECT_TRUE(pairAgain[1].second.bHost);
  // Every ask of the partner was lost until its match time was over: it is matched anew (once
  // the newcomer has waited for the doubt of a match it never took), and no host is held or
  // kept from it.
  const NetAddress newcomer = lobbyPlayer(6);
  run.beat(master, lobbyWaitingGame(true), newcomer, 14.0);
  for (double t = 16.0; t < 40.0 && run.peers(partner).back() != newcomer; t += 2.0) {
    run.beat(master, lobbyWaitingGame(false), partner, t);
    run.beat(master, lobbyWaitingGame(false), newcomer, t + 1.0);
  }
  EXPECT_EQ(run.peers(partner).back(), newcomer);
  EXPECT_EQ(master.counters().failedJoins, 0u);
  EXPECT_EQ(master.counters().held, 0u);
}

// A player whose match and asks were lost until its match time was over is doubted (a ghost
// looks the same), but one such loss costs it no wait: on the ask that comes through, and in its
// next session, it is sent to the host with room at once.
TEST(MasterServerMatchingTest, OneLostMatchCostsAPlayerNoWait) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), player = lobbyPlayer(1);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), player, 1.0);
  ASSERT_EQ(run.peers(player), std::vector<NetAddress>{host});
  run.beat(master, lobbyWaitingGame(false), player, 7.0);
  EXPECT_EQ(run.peers(player), (std::vector<NetAddress>{host, host})) << "matched anew on the ask that came through";
  run.beat(master, lobbyHost(2, 4), host, 8.3);  // it came in...
  run.withdraw(master, player, 9.0);             // ...and left
  run.beat(master, lobbyHost(1, 4), host, 10.0);
  run.beat(master, lobbyWaitingGame(true), player, 20.0);
  EXPECT_EQ(run.peers(player).size(), 3u) << "its next session";
  EXPECT_EQ(master.counters().failedJoins, 0u);
}

// A game whose WITHDRAW was lost, or whose program was killed, starts again from the same
// address and port: the new session replaces the hosting entry of the earlier one. It is never
// told to join itself, the players sent to the earlier session no longer take its places, and
// it hosts a new player (or joins one) as any waiting game does.
TEST(MasterServerMatchingTest, OwnSessionIsReplacedNeverMatched) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress self = lobbyPlayer(0x0A000001, 23007), sent = lobbyPlayer(0x0A000002);
  run.beat(master, lobbyHost(2), self, 0.0);
  run.beat(master, lobbyWaitingGame(true), sent, 1.0);
  ASSERT_EQ(run.peers(sent), std::vector<NetAddress>{self});
  // Killed; started again at once.
  const LobbyReplies replies = run.beat(master, lobbyWaitingGame(true), self, 2.0);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].second.kind, MasterServerDatagram::REGISTERED);
  const NetAddress newcomer = lobbyPlayer(0x0A000003);
  run.beat(master, lobbyWaitingGame(true), newcomer, 3.0);
  ASSERT_EQ(run.peers(self), (std::vector<NetAddress>{sent, newcomer})) << "the first: its earlier session's";
  EXPECT_TRUE(run.got[self][1].bHost) << "it waited longer";
  for (const auto& [player, got] : run.got)
    for (const auto& reply : got) EXPECT_FALSE(player == self && reply.peer == self) << "matched with itself";
  // Hosting again, its own client and the newcomer: two places, none taken by the player sent
  // to its earlier session.
  run.beat(master, lobbyHost(2), self, 4.5);
  int joined = 0;
  for (uint32_t p = 4; p <= 6; ++p) {
    run.beat(master, lobbyWaitingGame(true), lobbyPlayer(0x0A000000 + p), 5.0);
    joined += run.peers(lobbyPlayer(0x0A000000 + p)) == std::vector<NetAddress>{self} ? 1 : 0;
  }
  EXPECT_EQ(joined, 2);
}

// An honest host, 1 of 4 (its own client), shows each player a second after it arrives: three
// players at once are all sent to it, a fourth is not; full, it falls silent and gets nobody;
// when a player leaves it heartbeats again and the waiting player is sent to it. Never held.
TEST(MasterServerMatchingTest, HonestHostGetsPlayersUpToItsPlaces) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  const NetAddress host = lobbyPlayer(0x0A0000FF);
  LobbyMatches run;
  run.beat(master, lobbyHost(1), host, 0.0);
  for (uint32_t p = 1; p <= 3; ++p) run.beat(master, lobbyWaitingGame(true), lobbyPlayer(p), 1.0);
  EXPECT_EQ(run.sentTo(host), 3u) << "not slowed to one at a time";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(4), 1.5);
  EXPECT_TRUE(run.peers(lobbyPlayer(4)).empty()) << "no place for it yet";
  run.beat(master, lobbyHost(2), host, 2.0);
  run.beat(master, lobbyHost(3), host, 3.0);  // the third arrives at 3.5 s: full, and silent
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(5), 5.0);
  EXPECT_EQ(run.peers(lobbyPlayer(5)), std::vector<NetAddress>{lobbyPlayer(4)}) << "the others meet each other";
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(6), 20.0);
  run.beat(master, lobbyWaitingGame(false), lobbyPlayer(6), 30.0);
  EXPECT_TRUE(run.peers(lobbyPlayer(6)).empty()) << "a silent host is not taken for one with room";
  run.beat(master, lobbyHost(3), host, 33.0);  // one left
  EXPECT_EQ(run.peers(lobbyPlayer(6)), std::vector<NetAddress>{host});
  EXPECT_EQ(master.counters().held, 0u);
}

// Hosts with room are offered in turn, the one least recently sent a player first, whatever
// their addresses; a new host waits behind those already there. (Each host shows its player a
// moment after the match, as honest hosts do.)
TEST(MasterServerMatchingTest, HostsWithRoomAreOfferedInTurn) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress low = lobbyPlayer(0x01000001), middle = lobbyPlayer(0x80000001), high = lobbyPlayer(0xF0000001);
  const NetAddress late = lobbyPlayer(0x00000050);
  std::map<NetAddress, int, LobbyAddressOrder> clients{{high, 1}, {low, 1}, {middle, 1}, {late, 1}};
  run.beat(master, lobbyHost(1), high, 0.0);
  run.beat(master, lobbyHost(1), low, 0.1);
  run.beat(master, lobbyHost(1), middle, 0.2);
  std::vector<NetAddress> order;
  const auto join = [&](uint32_t p) {
    run.beat(master, lobbyWaitingGame(true), lobbyPlayer(p), 1.0 + p);
    const NetAddress host = run.peers(lobbyPlayer(p)).at(0);
    order.push_back(host);
    run.beat(master, lobbyHost(++clients[host]), host, 1.5 + p);
  };
  for (uint32_t p = 1; p <= 6; ++p) join(p);
  EXPECT_EQ(order, (std::vector<NetAddress>{high, low, middle, high, low, middle}));
  run.beat(master, lobbyHost(1), late, 7.5);
  order.clear();
  for (uint32_t p = 7; p <= 10; ++p) join(p);
  EXPECT_EQ(order, (std::vector<NetAddress>{high, low, middle, late}));
}

// Random traffic from 30 games, five behind each of six addresses (registrations of two pools,
// asks, hosting heartbeats with any count and room, withdrawals), with the timer going: every
// reply can be read, no game is told to meet itself, and the index of open games stays sound.
TEST(MasterServerMatchingTest, RandomTrafficKeepsTheIndexSound) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const double now = i * 0.05;
    const NetAddress from = lobbyPlayer(0x0A000001 + uint32_t(random() % 6), uint16_t(23000 + random() % 5));
    LobbyHeartbeat h = lobbyWaitingGame(random() % 3 == 0, random() % 4 == 0 ? "k" : "");
    if (random() % 3 == 0) {
      h = lobbyHost(0, 2 + int(random() % 3));
      h.clients = int(random() % unsigned(h.maxPlayers + 1));
    }
    if (random() % 8 == 0) lobbyWithdraw(master, from, now);
    else
      for (const auto& [to, reply] : lobbyBeat(master, h, from, now))
        ASSERT_FALSE(reply.kind == MasterServerDatagram::MATCH && reply.peer == to) << "step " << i;
    if (i % 10 == 0) master.tick(now);
    ASSERT_TRUE(master.isIndexSound()) << "step " << i;
  }
  EXPECT_GT(master.counters().matches + master.counters().resent, 0u);
}

// A default host of two places has one for a player: a player sent to it that gives up and
// withdraws frees it at once, and the player waiting is sent there as it withdraws (not at its
// next ask, nor when the host's next heartbeat, up to 20 s later, shows the place free).
TEST(MasterServerMatchingTest, AWithdrawFreesThePlaceForTheNextAsk) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), gone = lobbyPlayer(1), next = lobbyPlayer(2);
  run.beat(master, lobbyHost(1, 2), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), gone, 1.0);
  ASSERT_EQ(run.peers(gone), std::vector<NetAddress>{host});
  run.beat(master, lobbyWaitingGame(true), next, 2.0);
  for (double t = 4.0; t <= 8.0; t += 2.0) run.beat(master, lobbyWaitingGame(false), next, t);
  EXPECT_TRUE(run.peers(next).empty()) << "no place while the other may be on its way";
  run.withdraw(master, gone, 9.0);
  EXPECT_EQ(run.peers(next), std::vector<NetAddress>{host});
  run.beat(master, lobbyWaitingGame(false), next, 10.0);
  EXPECT_EQ(run.peers(next), (std::vector<NetAddress>{host, host})) << "its ask gets the same match again";
}

// Players who came in (the host's count rose a second later and stayed up while they were
// there), played 7.5 s, left and pressed "Try again" 3 s later did not fail to join: three of
// them hold nobody, and the next player is sent there at once. So too when the count shows the
// player gone a moment before its WITHDRAW comes, or when the WITHDRAW is lost (whenever the
// count fell: without its WITHDRAW, the player may have left by then). A count that rises and
// falls back while the player has not left (its WITHDRAW says so) shows nobody: those players
// failed.
TEST(MasterServerMatchingTest, PlayersThatArrivedAndLeftAreNotFailedJoins) {
  struct Case {
    const char* what;
    double countFallsAt;  // after the match
    double withdrawAt;    // after the match; 0: lost
    uint64_t failedJoins;
    bool bNextSentAtOnce;
  };
  const Case cases[] = {
      {"its count stays up until the player leaves", 9.8, 8.8, 0, true},
      {"its count falls a moment before the WITHDRAW comes", 8.7, 8.8, 0, true},
      {"its count falls early, 1.5 s before the WITHDRAW comes", 6.3, 7.8, 0, true},
      {"the player's WITHDRAW is lost", 8.8, 0.0, 0, true},
      {"its count falls back while the player is there", 2.3, 8.8, 3, false},
      {"its count falls back, and the WITHDRAW is lost", 2.3, 0.0, 0, true},
  };
  for (const Case& c : cases) {
    MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
    LobbyMatches run;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
    run.beat(master, lobbyHost(1), host, 0.0);
    for (uint32_t p = 1; p <= 3; ++p) {
      double now = 40.0 * p;
      const NetAddress player = lobbyPlayer(p);
      run.beat(master, lobbyWaitingGame(true), player, now);
      while (run.peers(player).empty() && now < 40.0 * p + 30.0) run.beat(master, lobbyWaitingGame(false), player, now += 2.0);
      ASSERT_EQ(run.peers(player), std::vector<NetAddress>{host}) << c.what << ", player " << p;
      run.beat(master, lobbyHost(2), host, now + 1.3);  // it came in
      const bool bWithdrawFirst = c.withdrawAt > 0.0 && c.withdrawAt < c.countFallsAt;
      if (bWithdrawFirst) run.withdraw(master, player, now + c.withdrawAt);
      run.beat(master, lobbyHost(1), host, now + c.countFallsAt);
      if (c.withdrawAt > 0.0 && !bWithdrawFirst) run.withdraw(master, player, now + c.withdrawAt);
      run.beat(master, lobbyWaitingGame(true), player, now + 11.8);  // "Try again"
      run.beat(master, lobbyWaitingGame(false), player, now + 13.8);
      run.withdraw(master, player, now + 20.3);  // and quit, as a join gives up
    }
    EXPECT_EQ(master.counters().failedJoins, c.failedJoins) << c.what;
    const NetAddress next = lobbyPlayer(9);
    run.beat(master, lobbyWaitingGame(true), next, 200.0);
    EXPECT_EQ(run.peers(next) == std::vector<NetAddress>{host}, c.bNextSentAtOnce) << c.what;
  }
}

// Three players of one address (ports of their own) fail to stay at one host (its count shows
// them come and drops them), players of two addresses at another: one address counts once, so neither is held and, when both have room, the
// first is offered before the other although it was sent a player more recently.
TEST(MasterServerMatchingTest, FailuresFromOneAddressCountOnce) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress once = lobbyPlayer(0xC0A80001, 23007), twice = lobbyPlayer(0xC0A80002, 23007);
  const auto fail = [&](NetAddress player, NetAddress host, double& now) {
    run.beat(master, lobbyWaitingGame(true), player, now);
    while (run.peers(player).empty() && now < 400.0) run.beat(master, lobbyWaitingGame(false), player, now += 2.0);
    ASSERT_EQ(run.peers(player), std::vector<NetAddress>{host}) << player.toString();
    run.beat(master, lobbyHost(2), host, now + 1.0);  // in...
    run.beat(master, lobbyHost(1), host, now + 3.0);  // ...and out
    run.withdraw(master, player, now + 8.0);
    run.beat(master, lobbyWaitingGame(true), player, now + 9.0);
    run.beat(master, lobbyWaitingGame(false), player, now + 11.0);
    run.withdraw(master, player, now + 11.5);
    now += 20.0;
  };
  double now = 1.0;
  run.beat(master, lobbyHost(4), once, 0.0);  // full
  run.beat(master, lobbyHost(1), twice, 0.0);
  fail(lobbyPlayer(0x0B000001), twice, now);
  fail(lobbyPlayer(0x0C000001), twice, now);
  run.beat(master, lobbyHost(4), twice, now);
  run.beat(master, lobbyHost(1), once, now);
  for (const uint16_t port : {40000, 40001, 40002}) fail(lobbyPlayer(0x0A000001, port), once, now);
  EXPECT_EQ(master.counters().failedJoins, 5u);
  EXPECT_EQ(master.counters().held, 0u);
  run.beat(master, lobbyHost(1), twice, now);
  run.beat(master, lobbyHost(1), once, now);
  const NetAddress next = lobbyPlayer(0x0D000001);
  run.beat(master, lobbyWaitingGame(true), next, now + 1.0);
  for (double ask = now + 3.0; run.peers(next).empty() && ask < now + 40.0; ask += 2.0)
    run.beat(master, lobbyWaitingGame(false), next, ask);
  EXPECT_EQ(run.peers(next), std::vector<NetAddress>{once});
}

// A game that stalled (or lost its match) and registers again after its match time, without a
// WITHDRAW, never took its match: it is no failed joiner, and the only host with room takes it
// at once. A player whose join did fail (its WITHDRAW came as a join gives up) is kept from the
// only host with room for no longer than a join's time.
TEST(MasterServerMatchingTest, AStalledPlayersRetryIsNotAFailedJoin) {
  struct Case {
    const char* what;
    double withdrawAt;  // after the match; 0: none
    double retryAt;     // its registration, after the match
    uint64_t failedJoins;
    double sentAgainWithin;  // of its registration
  };
  const Case cases[] = {
      {"its registration retry comes 8 s after a match it never saw", 0.0, 8.0, 0, 0.0},
      {"it registers again 20 s after a match it never saw", 0.0, 20.0, 0, 0.0},
      {"its join failed", 8.0, 11.0, 1, MasterServer::JOIN_FAILED_BY + LobbyScriptedPlayer::ASK_INTERVAL},
  };
  for (const Case& c : cases) {
    MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
    LobbyMatches run;
    const NetAddress host = lobbyPlayer(0xC0A80001, 23007), player = lobbyPlayer(1);
    run.beat(master, lobbyHost(1, 4), host, 0.0);
    run.beat(master, lobbyWaitingGame(true), player, 1.0);
    ASSERT_EQ(run.peers(player), std::vector<NetAddress>{host}) << c.what;
    if (c.withdrawAt > 0.0) run.withdraw(master, player, 1.0 + c.withdrawAt);
    const double back = 1.0 + c.retryAt;
    run.beat(master, lobbyWaitingGame(true), player, back);
    double now = back;
    while (run.peers(player).size() < 2 && now < back + 60.0) run.beat(master, lobbyWaitingGame(false), player, now += 2.0);
    EXPECT_EQ(master.counters().failedJoins, c.failedJoins) << c.what;
    EXPECT_EQ(run.peers(player), (std::vector<NetAddress>{host, host})) << c.what;
    EXPECT_LE(now - back, c.sentAgainWithin) << c.what;
  }
}

// A troll behind a shared address (a campus NAT) withdraws at once from every pair and registers
// again from a new port: its address's record follows it, so a newcomer is not paired with its
// next session at once. Players of that address who met others keep their own clean record: one
// of them is paired with the newcomer at once.
TEST(MasterServerMatchingTest, PlayersOfASharedAddressWhoMeetOthersKeepTheirRecord) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const uint32_t campus = 0x0A0A0001;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  for (uint16_t n = 1; n <= 3; ++n) run.beat(master, lobbyWaitingGame(true), lobbyPlayer(campus, uint16_t(40000 + n)), 1.0);
  run.beat(master, lobbyHost(4, 4), host, 2.0);  // all three came in, and played
  for (uint16_t n = 1; n <= 3; ++n) {
    const NetAddress neighbour = lobbyPlayer(campus, uint16_t(40000 + n));
    ASSERT_EQ(run.peers(neighbour), std::vector<NetAddress>{host});
    run.withdraw(master, neighbour, 40.0);
    run.beat(master, lobbyWaitingGame(true), neighbour, 41.0);  // a new session...
    run.withdraw(master, neighbour, 42.0);                      // ...given up
  }
  run.withdraw(master, host, 43.0);
  double now = 50.0;
  for (uint16_t session = 0; session < 8; ++session) {
    const NetAddress troll = lobbyPlayer(campus, uint16_t(30000 + session));
    const NetAddress honest = lobbyPlayer(0x0B000001 + session);
    // Both ask every 2 s until they are paired (the troll waits for its record).
    const double start = now;
    for (double ask = start; run.peers(troll).empty() && ask < start + 120.0; ask += 2.0) {
      now = ask;
      run.beat(master, lobbyWaitingGame(ask == start), honest, now);
      if (!run.peers(troll).empty()) break;
      run.beat(master, lobbyWaitingGame(ask == start), troll, now += 0.5);
    }
    ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{honest}) << "session " << session;
    run.withdraw(master, troll, now + 0.1);
    run.withdraw(master, honest, now + 5.0);  // it gave up
    now += 10.0;
  }
  const NetAddress newcomer = lobbyPlayer(0x0C000001), troll = lobbyPlayer(campus, 31000);
  const NetAddress neighbour = lobbyPlayer(campus, 40001);
  run.beat(master, lobbyWaitingGame(true), newcomer, now);
  run.beat(master, lobbyWaitingGame(true), troll, now + 0.5);
  EXPECT_TRUE(run.peers(troll).empty()) << "the troll's new session starts with its address's record";
  run.beat(master, lobbyWaitingGame(true), neighbour, now + 1.0);
  EXPECT_EQ(run.peers(newcomer), std::vector<NetAddress>{neighbour}) << "a player of that address who met others";
  EXPECT_GE(master.counters().failedJoins, 8u) << "the troll's no-shows";
}

// Three trolls, each from an address of its own and keeping its port, first withdraw at once
// from two pairs each (no-shows that their partners, still trying, witness), then are sent to an
// honest host and come back as a failed join does. Their word weighs by their own record: the
// host is not held, and the next honest player is sent there.
TEST(MasterServerMatchingTest, AWitnessWhoseAddressFailsWithOthersWeighsLess) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
  // Asks of `a` and `b` every 2 s from `now` until `a` is matched; the time of its match.
  const auto askUntilMatched = [&](NetAddress a, NetAddress b, double now) {
    for (const double start = now; run.peers(a).empty() && now < start + 120.0; now += 2.0) {
      run.beat(master, lobbyWaitingGame(now == start), b, now);
      if (run.peers(a).empty()) run.beat(master, lobbyWaitingGame(now == start), a, now + 0.5);
    }
    return now;
  };
  double now = 1.0;
  int honest = 0;
  for (uint32_t t = 1; t <= 3; ++t)
    for (int pairs = 0; pairs < 2; ++pairs) {
      const NetAddress troll = lobbyPlayer(0x04000000 + t), partner = lobbyPlayer(0x0B000001 + uint32_t(honest++));
      run.got.erase(troll);
      now = askUntilMatched(troll, partner, now);
      ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{partner}) << "troll " << t;
      run.withdraw(master, troll, now + 0.6);
      run.withdraw(master, partner, now + 5.5);  // it gave up
      now += 10.0;
    }
  EXPECT_EQ(master.counters().failedJoins, 6u) << "the trolls' no-shows";
  run.beat(master, lobbyHost(1, 4), host, now);
  for (uint32_t t = 1; t <= 3; ++t) {
    const NetAddress troll = lobbyPlayer(0x04000000 + t);
    run.got.erase(troll);
    run.beat(master, lobbyWaitingGame(true), troll, now);
    for (const double start = now; run.peers(troll).empty() && now < start + 60.0;)
      run.beat(master, lobbyWaitingGame(false), troll, now += 2.0);
    ASSERT_EQ(run.peers(troll), std::vector<NetAddress>{host}) << "troll " << t;
    run.withdraw(master, troll, now + 8.0);
    run.beat(master, lobbyWaitingGame(true), troll, now + 9.0);  // back, as a failed join
    run.withdraw(master, troll, now + 9.5);
    now += 10.0;
  }
  EXPECT_EQ(master.counters().failedJoins, 9u) << "the trolls' failed joins are counted";
  EXPECT_EQ(master.counters().held, 0u) << "but weigh little";
  const NetAddress next = lobbyPlayer(0x0D000001);
  run.beat(master, lobbyWaitingGame(true), next, now);
  for (const double start = now; run.peers(next).empty() && now < start + 20.0;)
    run.beat(master, lobbyWaitingGame(false), next, now += 2.0);
  EXPECT_EQ(run.peers(next), std::vector<NetAddress>{host});
}

// A ghost joiner: each of its sessions withdraws from its match at once and registers again
// from a new port. Before a lone host of 2 places, each early WITHDRAW frees the place at once
// (its cost is bounded so, and it is judged by nobody: a hosted game's joiner may have come and
// gone), the place goes to the player waiting, and the honest player is sent to the host, never
// paired with a session of the ghost.
TEST(MasterServerMatchingTest, AGhostJoinerDoesNotHoldTheOnlyHost) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), honest = lobbyPlayer(0x0B000001);
  run.beat(master, lobbyHost(1, 2), host, 0.0);
  uint16_t port = 30000;
  double nextAsk = 5.0;
  bool bRegistered = false;
  for (double now = 0.5; now < 40.0 && run.peers(honest).empty(); now += 0.5) {
    const NetAddress ghost = lobbyPlayer(0x03000001, port);
    if (!run.peers(ghost).empty()) {
      run.withdraw(master, ghost, now);  // at once, and again from a new port
      ++port;
    } else {
      run.beat(master, lobbyWaitingGame(true), ghost, now);
    }
    if (now >= nextAsk) {
      run.beat(master, lobbyWaitingGame(!bRegistered), honest, now + 0.1);
      bRegistered = true;
      nextAsk += 2.0;
    }
  }
  ASSERT_FALSE(run.peers(honest).empty());
  EXPECT_EQ(run.peers(honest).front(), host) << "not paired with a session of the ghost";
}

// A ghost joiner that never arrives and never withdraws: each session, sent to the only host's
// one free place, goes silent there and the next registers from a new port. The host's count
// still showing nobody after SHOW_TIME, and the ghost's next session, count against the joiner
// and its address (from any port), and the host is kept from that address: no later session of
// the ghost takes its place, and the honest player who comes later is sent to the host, not
// paired with a session of the ghost, nor passed over for one.
TEST(MasterServerMatchingTest, AGhostJoinerThatNeverArrivesDoesNotHoldTheOnlyHost) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), honest = lobbyPlayer(0x0B000001);
  const auto ghost = [](uint16_t session) { return lobbyPlayer(0x03000001, uint16_t(30000 + session)); };
  run.beat(master, lobbyHost(1, 2), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), ghost(0), 1.0);
  run.beat(master, lobbyHost(1, 2), host, 12.0);  // nobody came
  run.beat(master, lobbyWaitingGame(true), ghost(1), 13.0);
  run.beat(master, lobbyHost(1, 2), host, 24.0);
  run.beat(master, lobbyWaitingGame(true), ghost(2), 25.0);
  for (double now = 26.0; now < 36.0; now += 2.0) run.beat(master, lobbyWaitingGame(now == 26.0), ghost(3), now);
  EXPECT_EQ(master.counters().failedJoins, 1u) << "the session that never came";
  run.beat(master, lobbyWaitingGame(true), honest, 33.0);
  run.beat(master, lobbyWaitingGame(false), honest, 35.0);
  run.beat(master, lobbyHost(1, 2), host, 36.0);
  ASSERT_EQ(run.peers(ghost(0)), std::vector<NetAddress>{host});
  EXPECT_TRUE(run.peers(ghost(1)).empty()) << "the session right after the no-show";
  ASSERT_FALSE(run.peers(honest).empty());
  EXPECT_EQ(run.peers(honest).front(), host) << "not paired with a session of the ghost";
}

// Behind the address of a troll that no-shows (a carrier's NAT, a campus), a newcomer inherits
// that doubt only until its own feet speak: with another troll waiting (a ghost that keeps its
// port), it is not paired with that ghost again and again; it meets an honest game within 30 s.
TEST(MasterServerMatchingTest, ANewcomerBehindATrollMeetsAnHonestGame) {
  LobbySimulation crowd(1, LobbyStage::Loss(), MasterServerLimits());
  const uint32_t shared = 0x03000001, ghostIp = 0x02000001;
  crowd.add(LobbyScriptedPlayer::TROLL, NetAddress(shared, 30000), 0.0, false);  // withdraws after each match, back 0.5 s later
  crowd.add(LobbyScriptedPlayer::GHOST, lobbyPlayer(ghostIp, 23007), 0.0, false);
  for (uint32_t p = 0; p < 12; ++p) crowd.add(LobbyScriptedPlayer::PLAYER, lobbyPlayer(0x0A000001 + p, 23007), 1.0 + 5.0 * p).script.stay = 30.0;
  LobbyScriptedPlayer& newcomer = crowd.add(LobbyScriptedPlayer::PLAYER, lobbyPlayer(shared, 41000), 70.0);
  newcomer.script.stay = 60.0;
  for (uint32_t p = 0; p < 6; ++p) crowd.add(LobbyScriptedPlayer::PLAYER, lobbyPlayer(0x0B000001 + p, 23007), 75.0 + 5.0 * p).script.stay = 30.0;
  crowd.runUntil(150.0);
  ASSERT_GE(newcomer.metAt, 0.0) << "never met";
  EXPECT_LT(newcomer.metAt - newcomer.firstAt, 30.0);
  EXPECT_LE(std::count_if(newcomer.matched.begin(), newcomer.matched.end(),
                          [&](const auto& m) { return m.second.getIP() == shared || m.second.getIP() == ghostIp; }),
            1)
      << "paired with trolls";
}

// A session that follows its address's no-show at once inherits its doubt in full: it is not
// paired with another game of that address, a newcomer whose record is its address's too (two
// games of one doubted address tell nothing of each other).
TEST(MasterServerMatchingTest, TwoGamesSharedWithATrollAreNotPaired) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const uint32_t shared = 0x03000001;
  double now = 1.0;
  now = lobbyNoShows(master, run, shared, 4, now, 20.0);
  const NetAddress newcomer = lobbyPlayer(shared, 41000), troll = lobbyPlayer(shared, 31000);
  run.beat(master, lobbyWaitingGame(true), newcomer, now);
  const NetAddress last = lobbyPlayer(shared, 30003);
  run.beat(master, lobbyWaitingGame(true), lobbyPlayer(0x0C000001), now + 1.0);
  run.beat(master, lobbyWaitingGame(true), last, now + 2.0);  // a no-show...
  run.withdraw(master, last, now + 2.1);
  run.beat(master, lobbyWaitingGame(true), troll, now + 2.5);  // ...and a new port at once
  for (double t = now + 4.0; t < now + 10.0; t += 2.0) {
    run.beat(master, lobbyWaitingGame(false), newcomer, t);
    run.beat(master, lobbyWaitingGame(false), troll, t + 0.5);
  }
  EXPECT_TRUE(run.peers(troll).empty()) << "paired with " << (run.peers(troll).empty() ? "" : run.peers(troll)[0].toString());
}

// A troll's address that "meets" an address of its own again and again in a pool of their own
// (one hosts, its count shows the other, which stays 9 s) buys back nothing of its record: a new
// session of the troll is not paired with a newcomer at once.
TEST(MasterServerMatchingTest, BoughtMeetingsWithOwnAddressesBuyNothing) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const uint32_t trollIp = 0x03000001, accomplice = 0x05000001;
  double now = 1.0;
  now = lobbyNoShows(master, run, trollIp, 6, now, 10.0) + MasterServer::HOP_TIME;  // it hosts a while later
  const NetAddress privateHost = lobbyPlayer(trollIp, 45000), privateJoiner = lobbyPlayer(accomplice, 45000);
  LobbyHeartbeat hosting = lobbyWaitingGame(false, "ours");
  hosting.bHosting = true;
  hosting.maxPlayers = 2;
  for (int meeting = 0; meeting < 6; ++meeting, now += 12.0) {
    hosting.clients = 1;
    run.beat(master, hosting, privateHost, now);
    run.got.erase(privateJoiner);
    run.beat(master, lobbyWaitingGame(true, "ours"), privateJoiner, now += 0.5);
    for (const double start = now; run.peers(privateJoiner).empty() && now < start + 30.0;)
      run.beat(master, lobbyWaitingGame(false, "ours"), privateJoiner, now += 2.0);
    ASSERT_EQ(run.peers(privateJoiner), std::vector<NetAddress>{privateHost}) << "meeting " << meeting;
    hosting.clients = 2;
    run.beat(master, hosting, privateHost, now + 1.5);  // it shows the joiner
    run.withdraw(master, privateJoiner, now + 10.5);      // which stayed 9 s
  }
  hosting.clients = 1;
  run.beat(master, hosting, privateHost, now);
  EXPECT_GE(master.counters().matches, 12u);
  const NetAddress newcomer = lobbyPlayer(0x0C000001), troll = lobbyPlayer(trollIp, 31000);
  run.beat(master, lobbyWaitingGame(true), newcomer, now + 1.0);
  run.beat(master, lobbyWaitingGame(true), troll, now + 1.5);
  EXPECT_TRUE(run.peers(troll).empty()) << "the troll's record still speaks for its new session";
}

}  // namespace

// Players a host's count showed stay counted in its game after their match is judged (30 s on):
// when one of them leaves as a new player comes in, the unchanged count shows the newcomer, and
// the place the next leaver frees goes to the next player at once, not after the host's next
// heartbeat 20 s later.
TEST(MasterServerMatchingTest, APlayerLeavingAsAnotherArrivesFreesItsPlace) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007);
  const auto player = [](uint32_t n) { return lobbyPlayer(0x0A000001 + n, 23007); };
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  for (uint32_t n = 0; n < 2; ++n) {  // two players come in and stay
    run.beat(master, lobbyWaitingGame(true), player(n), 1.0 + 2.0 * n);
    ASSERT_EQ(run.peers(player(n)), std::vector<NetAddress>{host});
    run.beat(master, lobbyHost(2 + int(n), 4), host, 2.0 + 2.0 * n);
  }
  run.beat(master, lobbyHost(3, 4), host, 20.0);
  master.tick(40.0);  // their matches are judged
  run.beat(master, lobbyHost(3, 4), host, 40.0);
  // Twice: a player is sent, comes in as one of the first two leaves; the host speaks a second later.
  for (uint32_t n = 0; n < 2; ++n) {
    const double at = 50.0 + 10.0 * n;
    run.beat(master, lobbyWaitingGame(true), player(2 + n), at);
    ASSERT_EQ(run.peers(player(2 + n)), std::vector<NetAddress>{host}) << "player " << 2 + n;
    run.withdraw(master, player(n), at + 1.0);
    run.beat(master, lobbyHost(3, 4), host, at + 2.0);
  }
  run.beat(master, lobbyWaitingGame(true), player(4), 63.0);
  EXPECT_EQ(run.peers(player(4)), std::vector<NetAddress>{host}) << "the place the second leaver freed";
  EXPECT_TRUE(master.isIndexSound());
}

// Three players of different addresses lose their joins to a host whose count shows a player
// it took (each gives up and withdraws as the game does, and comes back to watch only): the
// losses were theirs, so the host is not held, and the next player is sent to it.
TEST(MasterServerMatchingTest, JoinsLostAtAHostThatTakesOthersDoNotHoldIt) {
  MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
  LobbyMatches run;
  const NetAddress host = lobbyPlayer(0xC0A80001, 23007), other = lobbyPlayer(0x0A000001, 23007);
  run.beat(master, lobbyHost(1, 4), host, 0.0);
  run.beat(master, lobbyWaitingGame(true), other, 1.0);
  run.beat(master, lobbyHost(2, 4), host, 3.0);  // it came in
  const NetAddress first = lobbyPlayer(0x0A000002, 23007), second = lobbyPlayer(0x0A000003, 23007);
  const NetAddress third = lobbyPlayer(0x0A000004, 23007);
  LobbyHeartbeat watching = lobbyWaitingGame(true);
  watching.bDoNotMatch = true;
  run.beat(master, lobbyWaitingGame(true), first, 4.0);
  run.beat(master, lobbyWaitingGame(true), second, 4.5);
  run.withdraw(master, first, 12.0);  // each gives up 8 s after its match...
  run.beat(master, lobbyWaitingGame(true), third, 12.5);
  run.withdraw(master, second, 12.5);
  run.beat(master, watching, first, 15.0);  // ...and comes back 3 s later
  run.beat(master, watching, second, 15.5);
  run.withdraw(master, third, 20.5);
  run.beat(master, watching, third, 23.5);
  for (const NetAddress player : {first, second, third}) EXPECT_EQ(run.peers(player), std::vector<NetAddress>{host});
  run.beat(master, lobbyHost(2, 4), host, 25.0);
  ASSERT_EQ(master.counters().failedJoins, 3u);
  const NetAddress next = lobbyPlayer(0x0A000005, 23007);
  run.beat(master, lobbyWaitingGame(true), next, 30.0);
  EXPECT_EQ(run.peers(next), std::vector<NetAddress>{host});
  EXPECT_EQ(master.counters().held, 0u);
}

// Two waiting games paired, the join lost: the host gives up 5 s after its match, the joiner 8 s
// after it, and both register again. With nobody else there they are paired again, where
// a joiner that withdrew at once (a no-show) is not given the player it failed a second time.
TEST(MasterServerMatchingTest, APairWhoseJoinWasLostTriesAgainWhenAloneButNotWithANoShow) {
  struct Case {
    const char* what;
    double joinerGivesUpAfter;
    size_t joinerMatches;
  };
  for (const Case& c : {Case{"a lost join", 8.0, 2}, Case{"a no-show joiner", 0.1, 1}}) {
    MasterServer master(LOBBY_INTERVAL, LOBBY_EXPIRY);
    LobbyMatches run;
    const NetAddress first = lobbyPlayer(0x0A000001, 23007), second = lobbyPlayer(0x0A000002, 23007);
    run.beat(master, lobbyWaitingGame(true), first, 0.0);
    run.beat(master, lobbyWaitingGame(true), second, 1.0);
    ASSERT_EQ(run.peers(second), std::vector<NetAddress>{first}) << c.what;
    run.withdraw(master, second, 1.0 + c.joinerGivesUpAfter);
    run.withdraw(master, first, 6.0);
    const double firstBack = 9.0, secondBack = 4.0 + c.joinerGivesUpAfter;
    for (double t = 2.0; t < 40.0; t += 2.0) {  // each asks until it is matched again
      if (t >= firstBack && run.peers(first).size() == 1) run.beat(master, lobbyWaitingGame(t - 2.0 < firstBack), first, t);
      if (t + 0.5 >= secondBack && run.peers(second).size() == 1)
        run.beat(master, lobbyWaitingGame(t - 1.5 < secondBack), second, t + 0.5);
    }
    EXPECT_EQ(run.peers(second).size(), c.joinerMatches) << c.what;
    EXPECT_TRUE(master.isIndexSound()) << c.what;
  }
}
