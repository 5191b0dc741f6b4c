// How long honest players wait for a game when trolls share the lobby, with the game's own
// timing ("Try again" 3 s after a failed join): 40 players arriving at random over four minutes
// all meet, and nine in ten of them within the bound, whatever the seed. The sweep over seeds
// 1-100 is a disabled test, run by hand (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "LobbyRun.h"
#include "LobbyWorld.h"

namespace {

constexpr double TRY_AGAIN = 3.0;
constexpr uint32_t SEEDS[] = {1, 2, 3, 4, 5};

struct Crowd {
  int fakes = 0;   // hosts that let nobody in and raise their count now and then
  int ghosts = 0;  // waiting games of one address that never answer a peer
  int hosts = 0;   // honest hosts of 4 places
  int hoppers = 0;  // ghosts of addresses of their own that register from a new port after each match
  int trolls = 0;   // port hoppers that, sent to the first honest host, blame it
};

struct CrowdOutcome {
  std::vector<double> waits;  // of the 40 honest players
  int firstHostsPlayers = 0;  // honest players that came into the first honest host's game
};

CrowdOutcome outcomeAmong(const Crowd& crowd, uint32_t seed) {
  MasterServer master(LobbyWorld::INTERVAL, LobbyWorld::EXPIRY);
  LobbyWorld world(master, 1e9, TRY_AGAIN);
  const std::function<int(int)> counts[] = {
      [](int beat) { return 1 + beat % 2; },
      [](int beat) { return beat % 5 == 4 ? 3 : 1; },
  };
  for (int f = 0; f < crowd.fakes; ++f) world.addFake(lobbyPlayer(0x01000001 + uint32_t(f), 23007), counts[f % 2]);
  for (int g = 0; g < crowd.ghosts; ++g) world.addGhost(lobbyPlayer(0x02000001, uint16_t(23007 + g)), 0.2 * g);
  for (int h = 0; h < crowd.hosts; ++h) world.addHost(lobbyPlayer(0xC0A80001 + uint32_t(h), 23007), 4, 0.5 + h);
  for (int h = 0; h < crowd.hoppers; ++h) world.addPortHopper(0x03000001 + uint32_t(h), 0.3 * h);
  for (int t = 0; t < crowd.trolls; ++t) world.addPortHopper(0x04000001 + uint32_t(t), 0.3 * t, lobbyPlayer(0xC0A80001, 23007));
  world.addPlayers(40, 1.0, 240.0, seed);
  world.runUntil(420.0);
  EXPECT_EQ(world.refusedFull, 0) << "seed " << seed << ": a host was sent more players than its places";
  CrowdOutcome outcome{world.waits(), 0};
  if (crowd.hosts > 0) outcome.firstHostsPlayers = int(world.hosts.at(lobbyPlayer(0xC0A80001, 23007)).arrivedAt.size());
  return outcome;
}

// The waits of the 40 honest players of `seed`.
std::vector<double> waitsAmong(const Crowd& crowd, uint32_t seed) { return outcomeAmong(crowd, seed).waits; }

void expectWaitsUnder(const Crowd& crowd, double bound, const char* what) {
  for (const uint32_t seed : SEEDS) {
    const std::vector<double> waits = waitsAmong(crowd, seed);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), -1.0), 0) << what << ", seed " << seed << ": players who never met";
    EXPECT_LT(percentile90(waits), bound) << what << ", seed " << seed;
    std::cout << what << ", seed " << seed << ": 90th-percentile wait " << percentile90(waits) << " s, longest "
              << *std::max_element(waits.begin(), waits.end()) << " s\n";
  }
}

TEST(MasterServerWaitTest, AFakeThatRaisesItsCountCostsLittle) {
  expectWaitsUnder({.fakes = 1, .hosts = 2}, 10.0, "one fake among two hosts");
}

TEST(MasterServerWaitTest, TwoFakesEachOfWhichRaisesItsCountDoNotShieldEachOther) {
  expectWaitsUnder({.fakes = 2, .hosts = 2}, 12.0, "two fakes among two hosts");
}

TEST(MasterServerWaitTest, EightGhostWaitingGamesOfOneAddressCostLittle) {
  expectWaitsUnder({.ghosts = 8}, 10.0, "eight ghosts");
}

// Its record follows its address: every session of the ghost starts doubted.
TEST(MasterServerWaitTest, AGhostThatChangesItsPortAfterEveryMatchCostsLittle) {
  expectWaitsUnder({.hoppers = 1}, 12.0, "a ghost that changes its port");
}

// The trolls' word weighs by their own record: the host they blame keeps getting honest players.
TEST(MasterServerWaitTest, ThreeTrollsThatBlameOneHonestHostDoNotHoldIt) {
  const Crowd crowd{.hosts = 1, .trolls = 3};
  expectWaitsUnder(crowd, 12.0, "three trolls blaming the host");
  for (const uint32_t seed : SEEDS)
    EXPECT_GE(outcomeAmong(crowd, seed).firstHostsPlayers, 3) << "seed " << seed << ": the host the trolls blame";
}

// The same crowds over seeds 1-100: the median and the worst 90th-percentile wait of each.
TEST(MasterServerWaitTest, DISABLED_SweepOfAHundredSeeds) {
  const std::pair<const char*, Crowd> crowds[] = {
      {"one fake among two hosts", {.fakes = 1, .hosts = 2}},
      {"two fakes among two hosts", {.fakes = 2, .hosts = 2}},
      {"eight ghosts", {.ghosts = 8}},
      {"a ghost that changes its port", {.hoppers = 1}},
      {"three trolls blaming one host", {.hosts = 1, .trolls = 3}},
  };
  for (const auto& [what, crowd] : crowds) {
    std::vector<double> worst90;
    int neverMet = 0, fewestAtFirstHost = 1 << 30;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
      CrowdOutcome outcome = outcomeAmong(crowd, seed);
      fewestAtFirstHost = std::min(fewestAtFirstHost, outcome.firstHostsPlayers);
      std::vector<double>& waits = outcome.waits;
      neverMet += int(std::count(waits.begin(), waits.end(), -1.0));
      std::replace(waits.begin(), waits.end(), -1.0, 1e9);  // never met: the longest wait
      worst90.push_back(percentile90(waits));
    }
    std::sort(worst90.begin(), worst90.end());
    std::cout << what << ": 90th-percentile wait over seeds 1-100: median " << worst90[worst90.size() / 2]
              << " s, worst " << worst90.back() << " s; players who never met: " << neverMet;
    if (crowd.hosts > 0) std::cout << "; fewest players in the first honest host's game: " << fewestAtFirstHost;
    std::cout << "\n";
    EXPECT_EQ(neverMet, 0) << what;
  }
}

}  // namespace
