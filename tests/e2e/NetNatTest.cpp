// Internet games across home routers. The test's own network namespace is the internet ("wan")
// with the stand-in master server (qz5-lobby) on it; each player's machine sits behind a router
// of its own that translates addresses (iptables MASQUERADE). The host's router keeps an entry
// for a datagram that nobody asked for, so when a joiner's first datagram reaches it before the
// host's probe has left, the host's datagrams to that joiner go out from a new public port and
// the announced port leads nowhere. The joiners' router keeps the joiner's port, passes on
// datagrams from any port of an address the joiner has sent to (address-restricted filtering)
// and, like most home routers, drops other unsolicited datagrams without keeping an entry: the
// host's probe from its new port reaches the joiner, who must then ask there. (When both routers
// kept entries for unsolicited datagrams, only probes that cross on the way would get through.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "NetSessionPeer.h"
#include "support/RecordFiles.h"

namespace {

constexpr double NET_NAT_TEST_WALL = 120.0;
constexpr int JOINS = 10;
constexpr const char* LOBBY_IP = "198.51.100.1";
// Game seconds a joiner plays before it leaves: the host's heartbeat tells the master server of a
// join one second after it.
constexpr double STAY = 3.0;
constexpr int PAUSE_MS = 1500;  // wall time between a leave and the next registration

// The routers and machines of one run, as named namespaces "qz5nat<pid><role>", removed at the end.
class NatNetwork {
public:
  NatNetwork() : prefix("qz5nat" + std::to_string(getpid())) {}
  ~NatNetwork() {
    for (const std::string& machine : made) std::system(("ip netns del " + machine + " 2>/dev/null").c_str());
  }
  NatNetwork(const NatNetwork&) = delete;
  NatNetwork& operator=(const NatNetwork&) = delete;

  std::string name(const char* role) const { return prefix + role; }

  // Lays out the network from the wan (this process's namespace, where the lobby runs); the
  // command that failed when it cannot.
  std::string build() {
    const std::string wan = "ip link set lo up && ip addr add " + std::string(LOBBY_IP) +
                            "/32 dev lo && sysctl -qw net.ipv4.ip_forward=1";
    if (!run(wan)) return wan;
    for (const char* machine : {"hr", "h", "jr", "j"}) {
      const std::string add = "ip netns add " + name(machine);
      if (!run(add)) return add;
      made.push_back(name(machine));
      if (!inside(machine, "ip link set lo up")) return "lo up in " + name(machine);
    }
    const std::string links[] = {
        // wan side, router side
        "ip link add nwh type veth peer name wan netns " + name("hr") +
            " && ip addr add 100.64.1.1/24 dev nwh && ip link set nwh up",
        "ip link add nwj type veth peer name wan netns " + name("jr") +
            " && ip addr add 100.64.2.1/24 dev nwj && ip link set nwj up",
        // router's home side, the machine's
        "ip link add nhl netns " + name("hr") + " type veth peer name eth0 netns " + name("h"),
        "ip link add njl netns " + name("jr") + " type veth peer name eth0 netns " + name("j"),
    };
    for (const std::string& link : links)
      if (!run(link)) return link;
    const char* const steps[][2] = {
        {"hr", "ip addr add 100.64.1.2/24 dev wan && ip link set wan up && ip route add default via 100.64.1.1 && "
               "ip addr add 192.168.1.1/24 dev nhl && ip link set nhl up && sysctl -qw net.ipv4.ip_forward=1 && "
               "iptables -t nat -A POSTROUTING -o wan -j MASQUERADE"},
        {"jr", "ip addr add 100.64.2.2/24 dev wan && ip link set wan up && ip route add default via 100.64.2.1 && "
               "ip addr add 192.168.1.1/24 dev njl && ip link set njl up && sysctl -qw net.ipv4.ip_forward=1 && "
               "iptables -t nat -A POSTROUTING -o wan -j MASQUERADE && "
               "iptables -t mangle -A POSTROUTING -o wan -p udp -m recent --name sent --rdest --set && "
               "iptables -t nat -A PREROUTING -i wan -p udp -m recent --name sent --rsource --rcheck "
               "-j DNAT --to-destination 192.168.1.2 && "
               "iptables -A INPUT -i wan -m conntrack --ctstate NEW -j DROP"},
        {"h", "ip addr add 192.168.1.2/24 dev eth0 && ip link set eth0 up && ip route add default via 192.168.1.1"},
        {"j", "ip addr add 192.168.1.2/24 dev eth0 && ip link set eth0 up && ip route add default via 192.168.1.1"},
    };
    for (const auto& [machine, step] : steps)
      if (!inside(machine, step)) return std::string(step) + " (in " + name(machine) + ")";
    return "";
  }
  // The host router's connection-tracking table, for a failure's message.
  std::string hostRouterTable() const {
    std::string text;
    if (FILE* table = popen(("ip netns exec " + name("hr") + " cat /proc/net/nf_conntrack 2>&1").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, table)) > 0;) text.append(buffer, n);
      pclose(table);
    }
    return text;
  }

private:
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  bool inside(const char* machine, const std::string& command) const {
    return run("ip netns exec " + name(machine) + " sh -c '" + command + "'");
  }

  std::string prefix;
  std::vector<std::string> made;
};

// The host: hosts at once after registering ("Ignore ongoing games"), so that every player the
// master server finds joins its running game; plays until told to quit.
int hostScript(NetPeer& p, const std::string& machine, const std::string& master) {
  if (!enterNamedNetwork(machine)) return 20;
  p.startInternetSession(master, true);
  if (!p.runUntil([&] { return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP; }, 60) ||
      p.state() != ContextNetManager::PLAY) {
    p.report("notplaying", p.screenMessages());
    return 10;
  }
  p.report("hosting");
  while (p.state() == ContextNetManager::PLAY && !p.commanded("quit")) p.play(0.2);
  p.report("stop", p.screenMessages());
  return 0;
}

// One player joins the running game JOINS times through the master server, each time with a new
// session on a new endpoint and so a new public port (the game keeps its port from session to
// session; here the port it prefers is held and the last one forgotten, so that each session
// meets the host's router as a new player would), plays a little and leaves. Most joins take
// their match at once, so that their first datagram reaches the host's router before the host's
// probe has left it; every third one is late.
int joinerScript(NetPeer& p, const std::string& machine, const std::string& master) {
  if (!enterNamedNetwork(machine)) return 20;
  const NetConnection preferredPortHeld(NetAddress(0, ContextNetManager::INTERNET_PORT));
  for (int i = 0; i < JOINS; i++) {
    ContextNetManager::internetPort = 0;
    p.startInternetSession(master, false);
    if (i % 3 == 2) {
      // A busy machine is slow to take its match: the host's probe leaves the host's router first.
      p.runUntil([&] { return p.state() != ContextNetManager::REGISTERING; }, 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    p.runUntil([&] { return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP; }, 60);
    const bool bJoined = p.state() == ContextNetManager::PLAY && !p.manager->bLocalHost;
    // "moved": the host's router sent the host's datagrams from a new port and the joiner followed.
    const bool bMoved = bJoined && p.manager->client->connectTarget != p.manager->client->serverAddress;
    p.report(bJoined ? "joined" : "failed", std::to_string(i) + (bMoved ? " moved " : " ") + p.screenMessages());
    // It stays until the host's heartbeat has shown it to the master server, as a player would.
    if (bJoined) p.play(STAY);
    if (!p.closeSession(30)) return 12;
    // A moment in the menus before the next game: the host's heartbeat shows the leave before
    // the next join, so that the master server sees each join as a rise in the host's count.
    std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_MS));
  }
  p.report("done");
  return 0;
}

// Ten joins into a game hosted behind a home router, each a new match through the master server:
// at least nine get in, whichever probe comes first (a failure would say why).
TEST(NetNatTest, JoinsIntoAGameHostedBehindAMasqueradeRouterSucceed) {
  std::string why;
  if (!enterBareNetwork(why)) GTEST_SKIP() << "No private network namespace (needs root): " << why;
  if (std::system("command -v iptables >/dev/null") != 0) GTEST_SKIP() << "iptables is not installed";
  NatNetwork network;
  const std::string failed = network.build();
  ASSERT_EQ(failed, "") << "could not lay out the network";
  TempFolder folder;
  LobbyProcess lobby(folder.path(), 2.0, {}, LOBBY_IP);
  ASSERT_TRUE(lobby.isRunning()) << lobby.output();
  const std::string master = lobby.masterAddress();

  PeerProcess host(folder.path(), "Host", [&](NetPeer& p) { return hostScript(p, network.name("h"), master); });
  ASSERT_TRUE(host.waitFor("hosting", NET_NAT_TEST_WALL)) << host.reportText();
  PeerProcess joiner(folder.path(), "Joiner", [&](NetPeer& p) { return joinerScript(p, network.name("j"), master); });
  EXPECT_TRUE(joiner.waitFor("done", JOINS * NET_NAT_TEST_WALL)) << joiner.reportText();
  EXPECT_EQ(joiner.waitExit(NET_NAT_TEST_WALL), 0);
  host.command("quit");
  EXPECT_EQ(host.waitExit(NET_NAT_TEST_WALL), 0);
  const std::string report = joiner.reportText();
  EXPECT_GE(countReportLines(report, "joined"), JOINS - 1) << report;
  EXPECT_EQ(countReportLines(report, "joined") + countReportLines(report, "failed"), JOINS) << report;
  // Every join was a match through the master server into the running game.
  EXPECT_EQ(countOf(lobby.output(), "into the game hosted by"), size_t(JOINS)) << lobby.output();
  std::cout << "joins that followed the host to another port: " << countOf(report, " moved ") << " of " << JOINS << "\n";
  if (HasFailure())
    ADD_FAILURE() << "host router:\n" << network.hostRouterTable() << "host log:\n" << host.notableLog()
                  << "joiner log:\n" << joiner.notableLog(20000);
}

}  // namespace
