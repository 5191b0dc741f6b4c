// How long honest players wait for a game, and whether the lobby blames one of them, with
// scripted players that keep the game's own timing (LobbyScriptedPlayer) around the master
// server on its own clock (LobbySimulation). Each crowd (LobbyCrowdPlan) runs a few seeds here and
// must meet its goals in every run: every honest player meets, nine in ten within the crowd's
// bound, every round of the tiny lobby under 15 s, and no failure line names an honest player;
// every newcomer behind a troll's address meets, nine in ten of them (over the seeds) within 30 s. The sweep over seeds 1-100, which only prints
// the table, is a disabled test, run by hand (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "LobbySimulation.h"
#include "support/LobbyCrowdPlan.h"
#include "support/LobbyWaitTable.h"

namespace {

constexpr uint32_t SEEDS = 3;

void expectGoals(const LobbyCrowdPlan& plan, uint32_t seed, const LobbyCrowdOutcome& outcome) {
  const std::string run = std::string(plan.name) + ", seed " + std::to_string(seed);
  EXPECT_EQ(outcome.neverMet(), 0) << run << ": honest players who never met";
  const std::vector<double> waits = LobbyCrowdOutcome::sorted(outcome.waits);
  EXPECT_LT(LobbyCrowdOutcome::percentile(waits, 90), plan.p90Bound) << run << ": 90th-percentile wait";
  EXPECT_LT(waits.empty() ? 0.0 : waits.back(), plan.everyBound) << run << ": the longest wait";
  for (const double wait : outcome.taggedWaits) EXPECT_GE(wait, 0.0) << run << ": a newcomer never met";
  for (const std::string& line : outcome.blamed) {
    if (plan.bBlameless) ADD_FAILURE() << run << ": " << line;
  }
}

// The table of the crowds over seeds 1 to `seeds`; each run checked against its goals, or not.
void playOverSeeds(const std::vector<LobbyCrowdPlan>& plans, uint32_t seeds, bool bCheck) {
  LobbyWaitTable table;
  for (const LobbyCrowdPlan& plan : plans) {
    std::vector<double> tagged;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      const LobbyCrowdOutcome outcome = LobbySimulation::play(plan, seed);
      if (bCheck) expectGoals(plan, seed, outcome);
      table.add(plan.name, outcome);
      tagged.insert(tagged.end(), outcome.taggedWaits.begin(), outcome.taggedWaits.end());
    }
    if (bCheck && !tagged.empty()) {
      EXPECT_LT(LobbyCrowdOutcome::percentile(LobbyCrowdOutcome::sorted(tagged), 90), plan.taggedBound)
          << plan.name << ": the newcomers' 90th-percentile wait over " << seeds << " seeds";
    }
  }
  std::cout << table.text();
}

void expectOverSeeds(const std::vector<LobbyCrowdPlan>& plans, uint32_t seeds) { playOverSeeds(plans, seeds, true); }

std::vector<LobbyCrowdPlan> named(const std::vector<std::string>& names) {
  std::vector<LobbyCrowdPlan> plans;
  for (const LobbyCrowdPlan& plan : LobbyCrowdPlan::all())
    if (std::find(names.begin(), names.end(), plan.name) != names.end()) plans.push_back(plan);
  EXPECT_EQ(plans.size(), names.size()) << "crowds not found";
  return plans;
}

// Players who come to an honest host and leave, at any pace, are no one's failure.
TEST(MasterServerWaitTest, QuickLeaversAreBlamedForNothing) {
  expectOverSeeds(named({"quick leavers 1 s apart", "quick leavers 2 s apart"}), SEEDS);
}

// A join lost to the network, or datagrams to and from the lobby lost, blame nobody.
TEST(MasterServerWaitTest, LostJoinsAndLostDatagramsBlameNobody) {
  expectOverSeeds(named({"lost first joins", "lost first joins, 40", "20% loss"}), SEEDS);
}

// One host of 2 places (its heartbeat 5 s after a match in play lost) and a troll that goes
// silent after each match: every round under 15 s.
TEST(MasterServerWaitTest, TinyLobbyWithASilentTrollWaitsUnderFifteenSeconds) {
  expectOverSeeds(named({"tiny lobby, silent troll", "silent troll"}), SEEDS);
}

// Newcomers behind a troll's address (a carrier's NAT) all meet, nine in ten within 30 s (three
// newcomers a run: over ten seeds).
TEST(MasterServerWaitTest, NewcomersBehindATrollsAddressMeet) {
  expectOverSeeds(named({"pausing troll, NAT newcomers", "NAT newcomers"}), 10);
}

// Fakes, ghosts, port hoppers, trolls blaming a host and bought meetings cost honest players little.
TEST(MasterServerWaitTest, TrollsCostHonestPlayersLittle) {
  expectOverSeeds(named({"honest crowd", "fake host", "two fake hosts", "eight ghosts", "port hopper",
                         "three trolls blaming a host", "bought meetings"}),
                  SEEDS);
}

// Lost WITHDRAWs (a fifth of all datagrams lost, players leaving and coming back): no line blames
// an honest host.
TEST(MasterServerWaitTest, LostWithdrawsBlameNoHonestHost) { expectOverSeeds(named({"lost withdraws"}), SEEDS); }

// A ghost joiner that hops ports costs each honest player at most one trip: in a crowd of 40 the
// honest 90th-percentile wait over ten seeds stays within 1.5 times the wait without it; in a
// small lobby no honest round waits 30 s.
TEST(MasterServerWaitTest, AHoppingGhostCostsEachHonestPlayerAtMostOneTrip) {
  expectOverSeeds(named({"hopping ghost, small lobby"}), 10);
  std::vector<double> withGhost, without;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    for (const bool bGhost : {false, true}) {
      const LobbyCrowdOutcome outcome = LobbySimulation::play(LobbyCrowdPlan::hoppingGhostCrowd(bGhost), seed);
      EXPECT_EQ(outcome.neverMet(), 0) << (bGhost ? "with" : "without") << " the ghost, seed " << seed;
      std::vector<double>& waits = bGhost ? withGhost : without;
      waits.insert(waits.end(), outcome.waits.begin(), outcome.waits.end());
    }
  }
  const double p90With = LobbyCrowdOutcome::percentile(LobbyCrowdOutcome::sorted(withGhost), 90);
  const double p90Without = LobbyCrowdOutcome::percentile(LobbyCrowdOutcome::sorted(without), 90);
  std::cout << "honest 90th-percentile wait over seeds 1-10: " << p90With << " s with the ghost, " << p90Without
            << " s without\n";
  EXPECT_LE(p90With, 1.5 * p90Without + 0.5);
}

// Every crowd over seeds 1-100: the table, for the note.
TEST(MasterServerWaitTest, DISABLED_SweepOfAHundredSeeds) { playOverSeeds(LobbyCrowdPlan::all(), 100, false); }

}  // namespace
