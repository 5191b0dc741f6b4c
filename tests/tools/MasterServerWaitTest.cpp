// How long honest players wait for a game when trolls share the lobby, with the game's own
// timing ("Try again" 3 s after a failed join): 40 players arriving at random over four minutes
// all meet, and nine in ten of them within the bound, whatever the seed.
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
};

// The waits of the 40 honest players of `seed`.
std::vector<double> waitsAmong(const Crowd& crowd, uint32_t seed) {
  MasterServer master(LobbyWorld::INTERVAL, LobbyWorld::EXPIRY);
  LobbyWorld world(master, 1e9, TRY_AGAIN);
  const std::function<int(int)> counts[] = {
      [](int beat) { return 1 + beat % 2; },
      [](int beat) { return beat % 5 == 4 ? 3 : 1; },
  };
  for (int f = 0; f < crowd.fakes; ++f) world.addFake(lobbyPlayer(0x01000001 + uint32_t(f), 23007), counts[f % 2]);
  for (int g = 0; g < crowd.ghosts; ++g) world.addGhost(lobbyPlayer(0x02000001, uint16_t(23007 + g)), 0.2 * g);
  for (int h = 0; h < crowd.hosts; ++h) world.addHost(lobbyPlayer(0xC0A80001 + uint32_t(h), 23007), 4, 0.5 + h);
  world.addPlayers(40, 1.0, 240.0, seed);
  world.runUntil(420.0);
  EXPECT_EQ(world.refusedFull, 0) << "seed " << seed << ": a host was sent more players than its places";
  return world.waits();
}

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

}  // namespace
