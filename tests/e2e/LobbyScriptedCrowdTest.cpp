// The real qz5-lobby, in a network namespace of the test's own, with crowds of scripted players
// (LobbyScriptedPlayer, the game's own timing) talking to it over UDP on the real clock, each
// from a loopback address of its own: the crowds of the wait simulation that a lobby got wrong
// from outside. Each run must meet its crowd's goals, and must look like the simulation of the
// same crowd over seeds 1-10: its median, 90th-percentile and longest wait lie within the
// simulated ones, widened by WAIT_TOLERANCE, and its verdicts on players who never met and on
// failure lines naming an honest player are the simulation's where all ten runs agree (all
// with some: some; all with none: none). Waits are timed by the script's
// own clock; a player whose script ran a step more than LATE_BOUND after its time (a starved
// machine) is left out of the figures, and at most a quarter may be.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "NetSessionPeer.h"
#include "support/GameFolder.h"
#include "support/LobbyCrowdOutcome.h"
#include "support/LobbyCrowdPlan.h"
#include "support/LobbyStage.h"
#include "support/LobbyWaitTable.h"
#include "support/TestEngine.h"
#include "tools/LobbySimulation.h"

// After the game's headers: the socket headers define macros that its names share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr double LATE_BOUND = 0.5;
constexpr double WAIT_TOLERANCE = 1.0;
constexpr uint32_t SIMULATED_SEEDS = 10;

// The players' sockets, one per session address, bound as they are made.
class LobbyUdpWire : public LobbyStage::Wire {
public:
  explicit LobbyUdpWire(int lobbyPort) {
    lobby.sin_family = AF_INET;
    lobby.sin_port = htons(uint16_t(lobbyPort));
    inet_pton(AF_INET, "127.0.0.1", &lobby.sin_addr);
  }
  ~LobbyUdpWire() override {
    for (const auto& [key, fd] : sockets) close(fd);
  }
  LobbyUdpWire(const LobbyUdpWire&) = delete;
  LobbyUdpWire& operator=(const LobbyUdpWire&) = delete;

  void send(NetAddress from, const std::vector<uint8_t>& bytes) override {
    const int fd = socketOf(from);
    if (fd >= 0) sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&lobby), sizeof lobby);
  }
  // Waits up to `seconds` for datagrams and hands each to the stage.
  void receive(LobbyStage& stage, double seconds, double now) {
    std::vector<pollfd> polled;
    std::vector<NetAddress> owners;
    for (const auto& [key, fd] : sockets) {
      polled.push_back({fd, POLLIN, 0});
      owners.push_back(NetAddress(uint32_t(key >> 16), uint16_t(key & 0xFFFF)));
    }
    if (poll(polled.data(), polled.size(), std::max(0, int(seconds * 1000))) <= 0) return;
    for (size_t i = 0; i < polled.size(); ++i) {
      uint8_t buffer[1024];
      for (ssize_t n; (polled[i].revents & POLLIN) && (n = recv(polled[i].fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        stage.deliver(owners[i], buffer, size_t(n), now);
    }
  }
  int unbound = 0;  // sessions whose address could not be bound

private:
  int socketOf(NetAddress at) {
    const uint64_t key = uint64_t(at.getIP()) << 16 | at.getPort();
    if (const auto it = sockets.find(key); it != sockets.end()) return it->second;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(at.getPort());
    a.sin_addr.s_addr = htonl(at.getIP());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ++unbound;
      if (fd >= 0) close(fd);
      return -1;
    }
    return sockets[key] = fd;
  }

  sockaddr_in lobby{};
  std::map<uint64_t, int> sockets;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lobby's "master: " lines, without that prefix.
std::vector<std::string> masterLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("master: ")) lines.push_back(line.substr(8));
  return lines;
}

// One run of a crowd against the real lobby (seed 1), on the real clock, its files in `folder`.
struct RealRun {
  LobbyCrowdOutcome outcome;
  bool bLobbyStarted = false, bLobbyAlive = false;
  int unbound = 0;  // player addresses that could not be bound
  std::string lobbyOutput;
};

RealRun runReal(const LobbyCrowdPlan& plan, const std::string& folder) {
  RealRun run;
  LobbyProcess lobby(folder, LobbySimulation::INTERVAL);
  run.bLobbyStarted = lobby.isRunning();
  if (!run.bLobbyStarted) {
    run.lobbyOutput = lobby.output();
    return run;
  }
  LobbyUdpWire wire(lobby.udpPort);
  LobbyStage stage(wire, 1, plan.loss);
  plan.populate(stage, 1);
  const auto start = std::chrono::steady_clock::now();
  for (double now = 0.0; now < plan.until; now = secondsSince(start)) {
    wire.receive(stage, std::clamp(stage.nextAt() - now, 0.0, 0.05), secondsSince(start));
    stage.advance(secondsSince(start));
  }
  run.unbound = wire.unbound;
  run.bLobbyAlive = lobby.isAlive();
  run.lobbyOutput = lobby.output();
  run.outcome = LobbyCrowdOutcome::of(stage, masterLines(run.lobbyOutput), LATE_BOUND);
  return run;
}

// A run as lines of a file, for the test to read back from the process that ran it (the lobby's
// output stays in its folder).
void writeRun(const RealRun& run, const std::string& path) {
  std::ofstream out(path);
  out << "lobby " << run.bLobbyStarted << ' ' << run.bLobbyAlive << ' ' << run.unbound << ' ' << run.outcome.late << ' '
      << run.outcome.leftOut << '\n';
  for (const double wait : run.outcome.waits) out << "wait " << wait << '\n';
  for (const double wait : run.outcome.taggedWaits) out << "tagged " << wait << '\n';
  for (const std::string& line : run.outcome.blamed) out << "blamed " << line << '\n';
}
// The run a file holds; none when it is missing or holds no "lobby" line.
std::optional<RealRun> readRun(const std::string& path) {
  std::ifstream in(path);
  std::optional<RealRun> run;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "lobby") {
      run.emplace();
      fields >> run->bLobbyStarted >> run->bLobbyAlive >> run->unbound >> run->outcome.late >> run->outcome.leftOut;
    } else if (run && (kind == "wait" || kind == "tagged")) {
      double wait = 0.0;
      fields >> wait;
      (kind == "wait" ? run->outcome.waits : run->outcome.taggedWaits).push_back(wait);
    } else if (run && kind == "blamed") {
      run->outcome.blamed.push_back(line.substr(7));
    }
  }
  return run;
}

// `runs` runs of the crowd at once, each in a process and a network namespace of its own (they
// share no address), its files in a folder of its own under `folder`; none where a run's process
// failed or did not end within its bound.
std::vector<std::optional<RealRun>> runRealAtOnce(const LobbyCrowdPlan& plan, int runs, const std::string& folder) {
  const auto runFolder = [&folder](int i) { return folder + "/run" + std::to_string(i); };
  std::vector<pid_t> children;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::create_directories(runFolder(i));
    std::fflush(nullptr);
    const pid_t child = forkWithTheTestsThreadsAtRest();
    if (child == 0) {
      std::string why;
      if (!enterPrivateNetwork(why)) _exit(2);
      writeRun(runReal(plan, runFolder(i)), runFolder(i) + "/run.txt");
      _exit(0);
    }
    children.push_back(child);
  }
  // The runs' bound: a lobby's start, the crowd's time and a margin; a run past it is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120 + int(plan.until) + 60);
  std::vector<std::optional<RealRun>> done;
  for (int i = 0; i < runs; ++i) {
    const pid_t child = children[size_t(i)];
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
    const bool bEnded = child > 0 && GameFolder::waitExit(child, int(std::max<int64_t>(left.count(), 1))) == 0;
    done.push_back(bEnded ? readRun(runFolder(i) + "/run.txt") : std::nullopt);
    if (done.back()) done.back()->lobbyOutput = readWholeFile(runFolder(i) + "/lobby.out");
  }
  return done;
}

struct Figures {
  double median = 0.0, p90 = 0.0, longest = 0.0;
  int neverMet = 0, blamed = 0;
};

Figures figuresOf(const LobbyCrowdOutcome& outcome) {
  const std::vector<double> waits = LobbyCrowdOutcome::sorted(outcome.waits);
  return {LobbyCrowdOutcome::percentile(waits, 50), LobbyCrowdOutcome::percentile(waits, 90), waits.empty() ? 0.0 : waits.back(),
          outcome.neverMet(), int(outcome.blamed.size())};
}

class LobbyScriptedCrowdTest : public ::testing::Test {
protected:
  // The run's own goals: the lobby ran throughout, every player's address was bound, and at
  // most a quarter of the players' scripts ran late.
  static void expectRunHeld(const RealRun& run) {
    EXPECT_TRUE(run.bLobbyStarted) << run.lobbyOutput;
    EXPECT_TRUE(run.bLobbyAlive) << "the lobby ended during the run";
    EXPECT_EQ(run.unbound, 0) << "player addresses that could not be bound";
    const size_t counted = run.outcome.waits.size() + run.outcome.taggedWaits.size();
    EXPECT_LE(run.outcome.late * 4, int(counted) + run.outcome.late)
        << run.outcome.late << " players' scripts ran late: the machine starved them";
  }

  // A real run meets the crowd's goals and lies within the simulation's range over seeds; its
  // figures.
  Figures expectRealAsSimulated(const LobbyCrowdPlan& plan) {
    const RealRun run = runReal(plan, folder.path());
    expectRunHeld(run);
    return expectAsSimulated(plan, {run});
  }

  // The same for runs at once: each holds, their waits and lines taken together.
  Figures expectAsSimulated(const LobbyCrowdPlan& plan, const std::vector<RealRun>& runs) {
    LobbyCrowdOutcome real;
    LobbyWaitTable table;
    for (const RealRun& run : runs) {
      real.waits.insert(real.waits.end(), run.outcome.waits.begin(), run.outcome.waits.end());
      real.blamed.insert(real.blamed.end(), run.outcome.blamed.begin(), run.outcome.blamed.end());
      table.add(std::string(plan.name) + " (qz5-lobby)", run.outcome);
    }
    Figures low{1e18, 1e18, 1e18, 1 << 30, 1 << 30}, high{-1e18, -1e18, -1e18, -1, -1};
    for (uint32_t seed = 1; seed <= SIMULATED_SEEDS; ++seed) {
      const LobbyCrowdOutcome simulated = LobbySimulation::play(plan, seed);
      table.add(std::string(plan.name) + " (simulated, seeds 1-10)", simulated);
      const Figures f = figuresOf(simulated);
      low = {std::min(low.median, f.median), std::min(low.p90, f.p90), std::min(low.longest, f.longest),
             std::min(low.neverMet, f.neverMet), std::min(low.blamed, f.blamed)};
      high = {std::max(high.median, f.median), std::max(high.p90, f.p90), std::max(high.longest, f.longest),
              std::max(high.neverMet, f.neverMet), std::max(high.blamed, f.blamed)};
    }
    std::printf("%s", table.text().c_str());
    const Figures r = figuresOf(real);
    const auto within = [](double value, double from, double to, double tolerance) { return value >= from - tolerance && value <= to + tolerance; };
    EXPECT_TRUE(within(r.median, low.median, high.median, WAIT_TOLERANCE)) << "median wait " << r.median << " s, simulated " << low.median << "-" << high.median;
    EXPECT_TRUE(within(r.p90, low.p90, high.p90, WAIT_TOLERANCE)) << "90th-percentile wait " << r.p90 << " s, simulated " << low.p90 << "-" << high.p90;
    EXPECT_TRUE(within(r.longest, low.longest, high.longest, WAIT_TOLERANCE)) << "longest wait " << r.longest << " s, simulated " << low.longest << "-" << high.longest;
    // Verdicts: where every simulated run has some, the real one has some; where none has, it has none.
    const auto sameVerdict = [](int value, int fewest, int most) { return fewest > 0 ? value > 0 : most > 0 || value == 0; };
    EXPECT_TRUE(sameVerdict(r.neverMet, low.neverMet, high.neverMet)) << "never met " << r.neverMet << ", simulated " << low.neverMet << "-" << high.neverMet;
    EXPECT_TRUE(sameVerdict(r.blamed, low.blamed, high.blamed)) << "lines blaming the honest " << r.blamed << ", simulated " << low.blamed << "-" << high.blamed;
    // The goals.
    EXPECT_EQ(r.neverMet, 0) << "honest players who never met";
    EXPECT_LT(r.longest, plan.everyBound) << "the longest wait";
    for (const std::string& line : real.blamed) ADD_FAILURE() << "blames an honest player: " << line;
    if (HasFailure()) {
      for (const RealRun& run : runs) std::printf("the lobby's output:\n%s\n", run.lobbyOutput.substr(0, 20000).c_str());
    }
    return r;
  }

  TempFolder folder;
};

// Players one a second apart into an honest host of 4 places, each staying 5 s and leaving.
TEST_F(LobbyScriptedCrowdTest, QuickLeaversASecondApartAreBlamedForNothing) {
  QZ5_IN_PRIVATE_NETWORK();
  expectRealAsSimulated(LobbyCrowdPlan::quickLeavers(1.0));
}

// One host of 2 places whose heartbeat 5 s after a match in play is lost (it says nothing until
// its interval's heartbeat), one player that plays 10 s a round and searches again 5 s after it
// leaves, a troll that goes silent after each match and comes back 12 s later from a new port:
// every round under 15 s, in each of ten runs (at once, each in a network of its own).
TEST_F(LobbyScriptedCrowdTest, TinyLobbyWithASilentTrollWaitsUnderFifteenSeconds) {
  QZ5_IN_PRIVATE_NETWORK();
  constexpr int RUNS = 10;
  const LobbyCrowdPlan plan = LobbyCrowdPlan::tinyLobbySilentTroll();
  std::vector<RealRun> runs;
  for (std::optional<RealRun>& run : runRealAtOnce(plan, RUNS, folder.path())) {
    if (!run) continue;
    SCOPED_TRACE("run " + std::to_string(runs.size() + 1));
    expectRunHeld(*run);
    const Figures f = figuresOf(run->outcome);
    EXPECT_EQ(f.neverMet, 0);
    EXPECT_LT(f.longest, plan.everyBound) << "the longest round";
    runs.push_back(std::move(*run));
  }
  ASSERT_EQ(runs.size(), size_t(RUNS)) << "runs whose process failed";
  expectAsSimulated(plan, runs);
}

// A quarter of the players lose their first join to the network: no line blames an honest host.
TEST_F(LobbyScriptedCrowdTest, LostJoinBlamesNoHonestHost) {
  QZ5_IN_PRIVATE_NETWORK();
  expectRealAsSimulated(LobbyCrowdPlan::lostJoinsHonestHosts());
}

// Three honest hosts of 4 places, ten players playing 20 s a round and searching again 5 s after
// they leave, a fifth of all datagrams lost (WITHDRAWs among them): no line blames an honest host.
TEST_F(LobbyScriptedCrowdTest, LostWithdrawsBlameNoHonestHost) {
  QZ5_IN_PRIVATE_NETWORK();
  expectRealAsSimulated(LobbyCrowdPlan::lostWithdraws());
}

// Two hosts of 2 places, four players in rounds and a ghost joiner that hops ports: no honest
// round waits 30 s.
TEST_F(LobbyScriptedCrowdTest, HoppingGhostInASmallLobbyCostsEachRoundLittle) {
  QZ5_IN_PRIVATE_NETWORK();
  expectRealAsSimulated(LobbyCrowdPlan::hoppingGhostSmallLobby());
}

// Forty players over two minutes, two hosts of 4 places and a ghost joiner that hops ports: the
// honest 90th-percentile wait stays within 1.5 times the simulated one without the ghost. One run's
// 90th percentile (the fourth longest of 40 waits) varies with the machine's load as much as from
// seed to seed, so it is held to the highest of seeds 1-10 (a ghost that takes each host's place
// again and again costs the crowd several times that); the simulation holds the pooled figures.
TEST_F(LobbyScriptedCrowdTest, HoppingGhostInACrowdOfFortyCostsLittle) {
  QZ5_IN_PRIVATE_NETWORK();
  const Figures real = expectRealAsSimulated(LobbyCrowdPlan::hoppingGhostCrowd(true));
  double p90Without = 0.0;
  for (uint32_t seed = 1; seed <= SIMULATED_SEEDS; ++seed)
    p90Without = std::max(p90Without, figuresOf(LobbySimulation::play(LobbyCrowdPlan::hoppingGhostCrowd(false), seed)).p90);
  EXPECT_LE(real.p90, 1.5 * p90Without + WAIT_TOLERANCE) << "without the ghost, at most: " << p90Without << " s";
}

}  // namespace
