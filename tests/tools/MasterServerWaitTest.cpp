// How long honest players wait for a game when trolls share the lobby, with the game's own
// timing ("Try again" 3 s after a failed join): 40 players arriving at random over four minutes
// (or, before a lone host, one every 15 s) all meet, and nine in ten of them within the bound,
// whatever the seed. Each crowd runs a few seeds here; the sweep over seeds 1-100, with the same
// bounds, is a disabled test, run by hand (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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
  int hoppers = 0;  // ghosts of addresses of their own that register from a new port after each match...
  double lingers = 0.0;  // ...withdrawing this long after it
  int trolls = 0;   // port hoppers that, sent to the first honest host, blame it
  int places = 4;   // of each honest host
  bool bProbe = false;  // players one every 15 s, staying 10 s (else 40 over four minutes)
  int behindHopper = 0;     // of the honest players, those behind the first hopper's address
  int newcomersBehind = 0;  // more players behind that address, one a minute from 60 s
  int boughtPairs = 0;      // pairs of games the first hopper's address hosts in a pool of its own
  int boughtAddresses = 0;  // addresses of its own that join those games in turn, and meet each other
  int gamesPerAddress = 8;  // the lobby's share (a campus behind one address is given more)
  bool bSilent = false;     // the hoppers go silent after a match, and come back 12 s later
  double pause = LobbyWorld::REGISTER_AGAIN;  // from a hopper's WITHDRAW to its next session
  double probeStay = 10.0;  // how long a player of the stream (`bProbe`) stays
  int lossyEvery = 0;       // every n-th honest player loses its first match to the network
};

constexpr uint32_t HOPPER_IP = 0x03000001, ACCOMPLICE_IP = 0x05000001;

struct CrowdOutcome {
  std::vector<double> waits;  // of the 40 honest players
  int firstHostsPlayers = 0;  // honest players that came into the first honest host's game
  std::vector<double> newcomersWaits;  // of the newcomers behind the hopper's address
  std::vector<std::string> honestBlamed;  // failure lines that name an honest player
};

void addHonestPlayers(LobbyWorld& world, const Crowd& crowd, uint32_t seed) {
  if (!crowd.bProbe) world.addPlayers(40, 1.0, 240.0, seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(0.0, 5.0);
  if (crowd.bProbe)
    for (uint32_t p = 0; p < 20; ++p)
      world.addPlayer(lobbyPlayer(0x0A000001 + p, 23007), 1.0 + 15.0 * p + jitter(random), crowd.probeStay);
  if (crowd.lossyEvery > 0)
    for (uint32_t p = 0; p < 40; p += uint32_t(crowd.lossyEvery)) world.players.at(lobbyPlayer(0x0A000001 + p, 23007)).lossesLeft = 1;
  // Those behind the hopper's address take the place of as many with addresses of their own.
  for (int p = 0; p < crowd.behindHopper; ++p) {
    auto own = world.players.find(lobbyPlayer(0x0A000001 + uint32_t(p), 23007));
    LobbyWorld::Player moved = own->second;
    world.players.erase(own);
    world.addPlayer(lobbyPlayer(HOPPER_IP, uint16_t(40000 + p)), moved.arriveAt, moved.stay);
  }
  for (int p = 0; p < crowd.newcomersBehind; ++p)
    world.addPlayer(lobbyPlayer(HOPPER_IP, uint16_t(41000 + p)), 60.0 * (p + 1) + jitter(random), 60.0);
}

// The hopper's address hosts up to 6 games of its own at once (its share is 8), which its
// `count` other addresses join in turn; each of those also hosts one that the next joins.
void addBoughtAddresses(LobbyWorld& world, int count) {
  const auto accomplice = [](int a, uint16_t port) { return lobbyPlayer(ACCOMPLICE_IP + uint32_t(a), port); };
  for (int b = 0; b < std::min(count, 6); ++b) {
    std::vector<NetAddress> joiners;
    for (int a = b; a < count; a += 6) joiners.push_back(accomplice(a, 45000));
    world.addBoughtPair(lobbyPlayer(HOPPER_IP, uint16_t(45000 + b)), joiners, 0.7 * b);
  }
  for (int a = 0; a < count; ++a) world.addBoughtPair(accomplice(a, 46000), {accomplice((a + 1) % count, 46001)}, 0.3 * a);
}

// The failure lines of the lobby's log that name an honest player as the one who failed.
std::vector<std::string> honestBlamed(const LobbyWorld& world) {
  std::vector<std::string> blamed;
  for (const std::string& line : world.log) {
    if (!line.starts_with("failed: ")) continue;
    const std::string named = line.substr(8, line.find(' ', 8) - 8);
    const bool bAccused = line.find(" never came ") != std::string::npos || line.find(" withdrew ") != std::string::npos;
    for (const auto& [address, p] : world.players)
      if (bAccused && address.toString() == named) blamed.push_back(line);
  }
  return blamed;
}

CrowdOutcome outcomeAmong(const Crowd& crowd, uint32_t seed) {
  MasterServerLimits limits;
  limits.gamesPerAddress = crowd.gamesPerAddress;
  MasterServer master(LobbyWorld::INTERVAL, LobbyWorld::EXPIRY, limits);
  LobbyWorld world(master, 1e9, TRY_AGAIN);
  const std::function<int(int)> counts[] = {
      [](int beat) { return 1 + beat % 2; },
      [](int beat) { return beat % 5 == 4 ? 3 : 1; },
  };
  for (int f = 0; f < crowd.fakes; ++f) world.addFake(lobbyPlayer(0x01000001 + uint32_t(f), 23007), counts[f % 2]);
  for (int g = 0; g < crowd.ghosts; ++g) world.addGhost(lobbyPlayer(0x02000001, uint16_t(23007 + g)), 0.2 * g);
  for (int h = 0; h < crowd.hosts; ++h) world.addHost(lobbyPlayer(0xC0A80001 + uint32_t(h), 23007), crowd.places, 0.5 + h);
  for (int h = 0; h < crowd.hoppers; ++h) {
    LobbyWorld::Hopper& hopper = world.addPortHopper(HOPPER_IP + uint32_t(h), 0.3 * h, NetAddress(), crowd.bSilent ? 12.0 : crowd.lingers);
    hopper.bSilent = crowd.bSilent;
    hopper.pause = crowd.pause;
  }
  for (int t = 0; t < crowd.trolls; ++t) world.addPortHopper(0x04000001 + uint32_t(t), 0.3 * t, lobbyPlayer(0xC0A80001, 23007));
  for (int b = 0; b < crowd.boughtPairs; ++b)
    world.addBoughtPair(lobbyPlayer(HOPPER_IP, uint16_t(45000 + b)), {lobbyPlayer(ACCOMPLICE_IP, uint16_t(45000 + b))}, 0.7 * b);
  addBoughtAddresses(world, crowd.boughtAddresses);
  addHonestPlayers(world, crowd, seed);
  world.runUntil(420.0);
  EXPECT_EQ(world.refusedFull, 0) << "seed " << seed << ": a host was sent more players than its places";
  CrowdOutcome outcome;
  for (const auto& [address, p] : world.players) {
    const double wait = p.metAt < 0.0 ? -1.0 : p.metAt - p.arriveAt;
    (address.getIP() == HOPPER_IP && address.getPort() >= 41000 ? outcome.newcomersWaits : outcome.waits).push_back(wait);
  }
  if (crowd.hosts > 0) outcome.firstHostsPlayers = int(world.hosts.at(lobbyPlayer(0xC0A80001, 23007)).arrivedAt.size());
  outcome.honestBlamed = honestBlamed(world);
  return outcome;
}

// A crowd and what it must show over any seed: the 90th-percentile wait of the honest players
// under `bound`, every newcomer behind the hopper's address in a game within `newcomerBound`,
// and the first honest host given at least `firstHostsPlayers` honest players.
struct Scenario {
  const char* what;
  Crowd crowd;
  double bound;
  double newcomerBound = 0.0;
  int firstHostsPlayers = 0;
  double everyBound = 1e9;  // every honest player's wait
};

const Scenario ONE_FAKE{"one fake among two hosts", {.fakes = 1, .hosts = 2}, 10.0};
const Scenario TWO_FAKES{"two fakes among two hosts", {.fakes = 2, .hosts = 2}, 12.0};
const Scenario EIGHT_GHOSTS{"eight ghosts", {.ghosts = 8}, 10.0};
const Scenario HOPPER{"a ghost that changes its port", {.hoppers = 1}, 12.0};
const Scenario TROLLS{"three trolls blaming one host", {.hosts = 1, .trolls = 3}, 12.0, 0.0, 3};
const Scenario GHOST_JOINER{"a ghost joiner against a lone host of 2 places",
                            {.hosts = 1, .hoppers = 1, .lingers = 1.5, .places = 2, .bProbe = true}, 10.0};
const Scenario NEWCOMERS{"three newcomers behind a no-show troll's address, among three trolls",
                         {.hoppers = 3, .newcomersBehind = 3}, 15.0, 30.0};
const Scenario SHARED_ADDRESS{"20 players behind a withdrawing ghost's address", {.hoppers = 1, .behindHopper = 20, .gamesPerAddress = 32}, 15.0};
const Scenario BOUGHT{"a withdrawing ghost with 4 bought pairs", {.hoppers = 1, .boughtPairs = 4}, 15.0};
const Scenario SILENT{"a silent troll among two hosts", {.hosts = 2, .hoppers = 1, .bSilent = true}, 12.0};
const Scenario SILENT_TINY{"a silent troll against a lone host of 2 places",
                           {.hosts = 1, .hoppers = 1, .places = 2, .bProbe = true, .bSilent = true}, 15.0, 0.0, 0, 15.0};
const Scenario QUICK_LEAVERS{"players who leave a full host of 2 places after 5 s",
                             {.hosts = 1, .places = 2, .bProbe = true, .probeStay = 5.0}, 10.0};
const Scenario BOUGHT_5{"a withdrawing ghost meeting 5 addresses of its own", {.hoppers = 1, .boughtAddresses = 5}, 12.0};
const Scenario BOUGHT_8{"a withdrawing ghost meeting 8 addresses of its own", {.hoppers = 1, .boughtAddresses = 8}, 12.0};
const Scenario BOUGHT_16{"a withdrawing ghost meeting 16 addresses of its own", {.hoppers = 1, .boughtAddresses = 16}, 12.0};
const Scenario PAUSING{"three newcomers behind a troll's address that pauses 12 s between sessions, among three",
                       {.hoppers = 3, .newcomersBehind = 3, .pause = 12.0}, 15.0, 30.0};
const Scenario LOSSY{"a quarter of the players losing their first match", {.lossyEvery = 4}, 15.0};

// What `scenario` shows for `seed`; the 90th-percentile wait (never met: the longest).
double expectScenario(const Scenario& scenario, uint32_t seed, CrowdOutcome& outcome) {
  outcome = outcomeAmong(scenario.crowd, seed);
  std::vector<double>& waits = outcome.waits;
  EXPECT_EQ(std::count(waits.begin(), waits.end(), -1.0), 0) << scenario.what << ", seed " << seed << ": players who never met";
  std::replace(waits.begin(), waits.end(), -1.0, 1e9);
  const double p90 = percentile90(waits);
  EXPECT_LT(p90, scenario.bound) << scenario.what << ", seed " << seed;
  for (const double wait : outcome.newcomersWaits) {
    EXPECT_GE(wait, 0.0) << scenario.what << ", seed " << seed << ": a newcomer never met";
    EXPECT_LT(wait, scenario.newcomerBound) << scenario.what << ", seed " << seed << ": a newcomer";
  }
  EXPECT_GE(outcome.firstHostsPlayers, scenario.firstHostsPlayers) << scenario.what << ", seed " << seed;
  EXPECT_LT(*std::max_element(waits.begin(), waits.end()), scenario.everyBound) << scenario.what << ", seed " << seed;
  for (const std::string& line : outcome.honestBlamed) ADD_FAILURE() << scenario.what << ", seed " << seed << ": " << line;
  return p90;
}

void expectOverSeeds(const Scenario& scenario) {
  for (const uint32_t seed : SEEDS) {
    CrowdOutcome outcome;
    const double p90 = expectScenario(scenario, seed, outcome);
    std::cout << scenario.what << ", seed " << seed << ": 90th-percentile wait " << p90 << " s";
    if (!outcome.newcomersWaits.empty())
      std::cout << ", newcomers' longest " << *std::max_element(outcome.newcomersWaits.begin(), outcome.newcomersWaits.end()) << " s";
    std::cout << "\n";
  }
}

TEST(MasterServerWaitTest, AFakeThatRaisesItsCountCostsLittle) {
  expectOverSeeds(ONE_FAKE);
  expectOverSeeds(TWO_FAKES);
}

TEST(MasterServerWaitTest, EightGhostWaitingGamesOfOneAddressCostLittle) { expectOverSeeds(EIGHT_GHOSTS); }

// Its record follows its address: every session of the ghost starts doubted.
TEST(MasterServerWaitTest, AGhostThatChangesItsPortAfterEveryMatchCostsLittle) { expectOverSeeds(HOPPER); }

// The trolls' word weighs by their own record: the host they blame keeps getting honest players.
TEST(MasterServerWaitTest, ThreeTrollsThatBlameOneHonestHostDoNotHoldIt) { expectOverSeeds(TROLLS); }

// A ghost that withdraws from every match at once and registers from a new port does not keep
// the only host's one free place from the players.
TEST(MasterServerWaitTest, AGhostJoinerDoesNotHoldTheOnlyHost) { expectOverSeeds(GHOST_JOINER); }

// Players behind a troll's address (a carrier's NAT, a campus) play once their own feet speak.
TEST(MasterServerWaitTest, NewcomersBehindATrollsAddressMeetHonestGames) {
  expectOverSeeds(NEWCOMERS);
  expectOverSeeds(SHARED_ADDRESS);
}

// Meetings with addresses of its own buy the ghost nothing, however many it has.
TEST(MasterServerWaitTest, BoughtMeetingsWithOwnAddressesBuyAGhostNothing) {
  for (const Scenario* scenario : {&BOUGHT, &BOUGHT_5, &BOUGHT_8, &BOUGHT_16}) expectOverSeeds(*scenario);
}

// A troll that takes its match and falls silent is found out by its next session: the honest
// player sent to the same host is not blamed, and a lone host's place is not held for long.
TEST(MasterServerWaitTest, ASilentTrollCostsLittleAndBlamesNobody) {
  expectOverSeeds(SILENT);
  expectOverSeeds(SILENT_TINY);
}

// A player that joins a full host of 2 places and leaves 5 s later is no no-show.
TEST(MasterServerWaitTest, PlayersWhoLeaveAFullHostQuicklyAreNotBlamed) { expectOverSeeds(QUICK_LEAVERS); }

// A troll that pauses between sessions is not told from a newcomer of its address; newcomers
// still meet within 30 s.
TEST(MasterServerWaitTest, NewcomersBehindAPausingTrollMeetHonestGames) { expectOverSeeds(PAUSING); }

// A match lost to the network costs its own player, not the others.
TEST(MasterServerWaitTest, LostFirstMatchesCostOthersLittle) { expectOverSeeds(LOSSY); }

// Every crowd over seeds 1-100: the median and the worst 90th-percentile wait of each.
TEST(MasterServerWaitTest, DISABLED_SweepOfAHundredSeeds) {
  for (const Scenario* scenario : {&ONE_FAKE, &TWO_FAKES, &EIGHT_GHOSTS, &HOPPER, &TROLLS, &GHOST_JOINER, &NEWCOMERS,
                                   &SHARED_ADDRESS, &BOUGHT, &SILENT, &SILENT_TINY, &QUICK_LEAVERS, &BOUGHT_5, &BOUGHT_8,
                                   &BOUGHT_16, &PAUSING, &LOSSY}) {
    std::vector<double> p90s;
    double newcomersLongest = 0.0, longest = 0.0;
    size_t blamed = 0;
    int fewestAtFirstHost = 1 << 30;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
      CrowdOutcome outcome;
      p90s.push_back(expectScenario(*scenario, seed, outcome));
      fewestAtFirstHost = std::min(fewestAtFirstHost, outcome.firstHostsPlayers);
      blamed += outcome.honestBlamed.size();
      for (const double wait : outcome.waits) longest = std::max(longest, wait);
      for (const double wait : outcome.newcomersWaits) newcomersLongest = std::max(newcomersLongest, wait < 0.0 ? 1e9 : wait);
    }
    std::sort(p90s.begin(), p90s.end());
    std::cout << scenario->what << ": 90th-percentile wait over seeds 1-100: median " << p90s[p90s.size() / 2]
              << " s, worst " << p90s.back() << " s; longest wait " << longest << " s; failure lines naming honest players: " << blamed;
    if (scenario->crowd.newcomersBehind > 0) std::cout << "; newcomers' longest wait " << newcomersLongest << " s";
    if (scenario->crowd.hosts > 0) std::cout << "; fewest players in the first honest host's game: " << fewestAtFirstHost;
    std::cout << "\n";
  }
}

}  // namespace
