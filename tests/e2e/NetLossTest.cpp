// Joins through the stand-in master server (qz5-lobby) over a lossy link. The test's own network
// namespace is the internet, with the lobby and two hosts at its end of the link (10.77.0.1);
// the joiners' machine (10.77.0.2) sits behind
// a link that loses 20 % of the datagrams each way and delays each by 100 ms: tc netem on a veth
// pair, or, where the kernel has no netem, a relay between two TUN devices that does the same.
// Four joiners join ten times in all, in parallel (the hosts have room for them all), each a
// new session that registers, waits for its match and connects as a player would, at game time
// equal to wall time so that the lobby's timing meets the game's. A match lost on the way is
// asked for again; at least nine of the ten joins get in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <sstream>
#include <thread>

#include "NetSessionPeer.h"
#include "support/RecordFiles.h"

// After the game's headers: the system's headers define macros that its names share.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

constexpr double NET_LOSS_TEST_WALL = 120.0;
// The wan's end of the link: the hosts, bound to any address, answer the joiners from it, and
// the lobby sees them at it.
constexpr const char* LOSS_LOBBY_IP = "10.77.0.1";
constexpr int LOSS_JOINERS = 4;
constexpr int LOSS_JOINS[LOSS_JOINERS] = {3, 3, 2, 2};
constexpr double LOSS_RATE = 0.2;
constexpr int LOSS_DELAY_MS = 100;
// Game seconds a joiner plays before it leaves, and wall time before its next session.
constexpr double LOSS_STAY = 1.0;
constexpr int LOSS_PAUSE_MS = 500;

bool lossRun(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The link from this namespace ("wan") to the joiners' machine, a namespace "qz5loss<pid>j" made
// by `ip netns add` and removed at the end.
class LossyLink {
public:
  LossyLink() : machine("qz5loss" + std::to_string(getpid()) + "j") {}
  ~LossyLink() {
    bStop = true;
    if (pump.joinable()) pump.join();
    for (int fd : {wanEnd, machineEnd})
      if (fd >= 0) close(fd);
    if (bMade) lossRun("ip netns del " + machine);
  }
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Lays out the link; empty when it is up, else why it could not be.
  std::string build() {
    if (!lossRun("ip netns add " + machine)) return "ip netns add " + machine + " failed";
    bMade = true;
    if (!inside("ip link set lo up")) return "lo up in " + machine;
    if (withNetem()) {
      how = "tc netem on a veth pair";
      return "";
    }
    if (withRelay()) {
      how = "a relay between two TUN devices (no netem in this kernel)";
      return "";
    }
    return "neither tc netem nor a TUN device (/dev/net/tun) can be used here";
  }

  const std::string machine;
  std::string how;

private:
  bool inside(const std::string& command) const { return lossRun("ip netns exec " + machine + " sh -c '" + command + "'"); }

  bool withNetem() {
    const std::string netem = "netem loss " + std::to_string(int(LOSS_RATE * 100)) + "% delay " + std::to_string(LOSS_DELAY_MS) + "ms";
    if (lossRun("ip link add lossw type veth peer name eth0 netns " + machine) &&
        lossRun("ip addr add 10.77.0.1/24 dev lossw && ip link set lossw up && tc qdisc add dev lossw root " + netem) &&
        inside("ip addr add 10.77.0.2/24 dev eth0 && ip link set eth0 up && ip route add default via 10.77.0.1 && "
               "tc qdisc add dev eth0 root " + netem))
      return true;
    lossRun("ip link del lossw");
    return false;
  }

  static int openTun(const char* name) {
    const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", name);
    if (ioctl(fd, TUNSETIFF, &request) == 0) return fd;
    close(fd);
    return -1;
  }
  // Both TUN devices are made here; one moves to the machine (its descriptor stays ours).
  bool withRelay() {
    wanEnd = openTun("lossw");
    machineEnd = openTun("lossj");
    if (wanEnd < 0 || machineEnd < 0) return false;
    if (!lossRun("ip addr add 10.77.0.1 peer 10.77.0.2 dev lossw && ip link set lossw up") ||
        !lossRun("ip link set lossj netns " + machine) ||
        !inside("ip addr add 10.77.0.2 peer 10.77.0.1 dev lossj && ip link set lossj up && ip route add default dev lossj"))
      return false;
    pump = std::thread([this] { relay(); });
    // A thread still starting up holds the allocator's locks now and then: no fork may meet that.
    while (!bRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  // Each packet is lost with LOSS_RATE, else passed on LOSS_DELAY_MS later, in order.
  void relay() {
    using Clock = std::chrono::steady_clock;
    struct Held {
      Clock::time_point due;
      int to;
      std::vector<uint8_t> bytes;
    };
    std::mt19937 random(20240613);
    std::bernoulli_distribution lost(LOSS_RATE);
    std::deque<Held> held;
    std::vector<uint8_t> buffer(65536);
    bRunning = true;
    while (!bStop) {
      int wait = 20;
      if (!held.empty())
        wait = int(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(held.front().due - Clock::now()).count(), 0, 20));
      pollfd ends[2] = {{machineEnd, POLLIN, 0}, {wanEnd, POLLIN, 0}};
      poll(ends, 2, wait);
      std::shared_lock<std::shared_mutex> working(forkGate());
      for (int i = 0; i < 2; ++i)
        for (ssize_t n; (n = read(ends[i].fd, buffer.data(), buffer.size())) > 0;)
          if (!lost(random))
            held.push_back({Clock::now() + std::chrono::milliseconds(LOSS_DELAY_MS), ends[1 - i].fd,
                            std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
      for (const auto now = Clock::now(); !held.empty() && held.front().due <= now; held.pop_front())
        (void)!write(held.front().to, held.front().bytes.data(), held.front().bytes.size());
    }
  }

  bool bMade = false;
  int wanEnd = -1, machineEnd = -1;
  std::atomic<bool> bStop{false}, bRunning{false};
  std::thread pump;
};

// A host on the clean side: hosts at once after registering ("Ignore ongoing games"), so that
// the master server sends it joiners; plays until told to quit.
int lossHostScript(NetPeer& p, const std::string& master) {
  p.speed = 1.0;
  p.startInternetSession(master, true);
  if (!p.runUntil([&] { return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP; }, 60) ||
      p.state() != ContextNetManager::PLAY) {
    p.report("notplaying", p.screenMessages());
    return 10;
  }
  p.report("hosting");
  while (p.state() == ContextNetManager::PLAY && !p.commanded("quit")) p.play(0.2);
  return 0;
}

// A joiner behind the lossy link: `joins` sessions, each registering, waiting for its match and
// joining, playing a moment and leaving. A join counts when it gets in before the game says "No
// suitable games found." (10 s after its registration), as a player sees it: the hosts have
// room all along. A registration that gets no answer in its three attempts is tried again once,
// as a player reading "Try running the network wizard again." would (that exchange is not the
// match's).
int lossJoinerScript(NetPeer& p, const std::string& machine, const std::string& master, int joins) {
  p.speed = 1.0;
  if (!enterNamedNetwork(machine)) return 20;
  const auto isOver = [&] {
    return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP ||
           p.screenMessages().find("No suitable games found.") != std::string::npos;
  };
  for (int i = 0; i < joins; i++) {
    p.startInternetSession(master, false);
    p.runUntil(isOver, 40);
    const bool bUnregistered = p.state() == ContextNetManager::STOP &&
                               p.screenMessages().find("Try running the network wizard again.") != std::string::npos;
    if (bUnregistered) {
      p.manager->start();
      p.runUntil(isOver, 40);
    }
    const bool bJoined = p.state() == ContextNetManager::PLAY && !p.manager->bLocalHost &&
                         p.screenMessages().find("No suitable games found.") == std::string::npos;
    p.report(bJoined ? "joined" : "failed",
             std::to_string(i) + (bUnregistered ? " registered again " : " ") + p.screenMessages());
    if (bJoined) p.play(LOSS_STAY);
    if (!p.closeSession(30)) return 12;
    std::this_thread::sleep_for(std::chrono::milliseconds(LOSS_PAUSE_MS));
  }
  p.report("done");
  return 0;
}

TEST(NetLossTest, JoinsThroughTheLobbyOverALossyLinkGetIn) {
  std::string why;
  if (!enterBareNetwork(why)) GTEST_SKIP() << "No private network namespace (needs root): " << why;
  LossyLink link;
  const std::string failed = link.build();
  if (failed.rfind("neither", 0) == 0) GTEST_SKIP() << failed;
  ASSERT_EQ(failed, "") << "could not lay out the link";
  const auto start = std::chrono::steady_clock::now();
  TempFolder folder;
  LobbyProcess lobby(folder.path(), 20.0, {}, LOSS_LOBBY_IP);
  ASSERT_TRUE(lobby.isRunning()) << lobby.output();
  const std::string master = lobby.masterAddress();

  std::vector<std::unique_ptr<PeerProcess>> hosts, joiners;
  for (const char* name : {"HostA", "HostB"})
    hosts.push_back(std::make_unique<PeerProcess>(folder.path(), name, [&](NetPeer& p) { return lossHostScript(p, master); }));
  for (auto& host : hosts) ASSERT_TRUE(host->waitFor("hosting", NET_LOSS_TEST_WALL)) << host->reportText();
  for (int j = 0; j < LOSS_JOINERS; ++j)
    joiners.push_back(std::make_unique<PeerProcess>(folder.path(), "Joiner" + std::to_string(j), [&, j](NetPeer& p) {
      return lossJoinerScript(p, link.machine, master, LOSS_JOINS[j]);
    }));
  std::string report;
  for (auto& joiner : joiners) {
    EXPECT_TRUE(joiner->waitFor("done", NET_LOSS_TEST_WALL)) << joiner->reportText();
    EXPECT_EQ(joiner->waitExit(NET_LOSS_TEST_WALL), 0);
    report += joiner->reportText();
  }
  for (auto& host : hosts) {
    host->command("quit");
    EXPECT_EQ(host->waitExit(NET_LOSS_TEST_WALL), 0);
  }
  const int joined = countReportLines(report, "joined");
  EXPECT_GE(joined, 9) << report;
  EXPECT_EQ(joined + countReportLines(report, "failed"), 10) << report;
  std::cout << "lossy link: " << link.how << "; " << joined << " of 10 joins got in, "
            << countOf(lobby.output(), "match sent again") << " matches sent again, "
            << countOf(report, "registered again") << " registrations tried again; "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
  if (HasFailure()) {
    ADD_FAILURE() << "lobby:\n" << lobby.output();
    for (auto& joiner : joiners) ADD_FAILURE() << joiner->name << " log:\n" << joiner->notableLog(20000);
  }
}

}  // namespace
