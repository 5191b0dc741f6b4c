// A bad network between a joiner and the host: a relay in the test drops a fifth of the
// datagrams, duplicates and reorders others, both ways. The join still succeeds through the
// client's repeated requests, and after half a minute of play every machine holds the same game.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <shared_mutex>

#include "NetSessionPeer.h"

// After the game's headers: the socket headers define macros that its names share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr double NET_RELAY_TEST_WALL = 120.0;

// Between the clients and the host 127.0.0.1:23006, as a home router is: clients send to `port`;
// each new client address gets a host-side socket of its own, so the host sees every session
// from a new port and nothing it sends to an earlier session reaches a later one. What comes from
// the host goes to the client of the latest session.
class LossyRelay {
public:
  LossyRelay() {
    clientSide = boundSocket(&port);
    host.sin_family = AF_INET;
    host.sin_port = htons(ContextNetManager::LAN_PORT);
    host.sin_addr.s_addr = htonl(0x7F000001);
  }
  ~LossyRelay() {
    bStop = true;
    if (worker.joinable()) worker.join();
    close(clientSide);
    if (hostSide >= 0) close(hostSide);
  }
  // Returns once the thread runs: a thread still starting up holds the allocator's locks now and
  // then, and a fork must not meet that.
  void start() {
    worker = std::thread([this] { run(); });
    while (!bRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  uint16_t port = 0;
  std::atomic<int> dropped[2] = {0, 0}, duplicated[2] = {0, 0}, reordered[2] = {0, 0}, passed[2] = {0, 0};

private:
  static int boundSocket(uint16_t* boundPort) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    if (boundPort) *boundPort = ntohs(a.sin_port);
    return fd;
  }
  void run() {
    std::mt19937 rng(23006);
    std::vector<uint8_t> held[2];
    bool bHolding[2] = {false, false};
    uint8_t buffer[2048];
    bRunning = true;
    while (!bStop) {
      pollfd ends[2] = {{clientSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
      if (poll(ends, hostSide >= 0 ? 2 : 1, 50) <= 0) continue;
      std::shared_lock<std::shared_mutex> working(forkGate());
      const int toClient = (ends[0].revents & POLLIN) ? 0 : 1;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(toClient ? hostSide : clientSide, buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) continue;
      if (!toClient && (from.sin_port != client.sin_port || from.sin_addr.s_addr != client.sin_addr.s_addr)) {
        client = from;  // a new session: a new mapping, and nothing held of the last one
        if (hostSide >= 0) close(hostSide);
        hostSide = boundSocket(nullptr);
        bHolding[0] = bHolding[1] = false;
      }
      const std::vector<uint8_t> datagram(buffer, buffer + n);
      const unsigned roll = rng() % 100;
      if (roll < 20) {
        dropped[toClient]++;
        continue;
      }
      if (roll < 30 && !bHolding[toClient]) {  // held back, sent after the next one
        held[toClient] = datagram;
        bHolding[toClient] = true;
        reordered[toClient]++;
        continue;
      }
      forward(datagram, toClient);
      if (roll < 40) {
        forward(datagram, toClient);
        duplicated[toClient]++;
      }
      if (bHolding[toClient]) {
        forward(held[toClient], toClient);
        bHolding[toClient] = false;
      }
      passed[toClient]++;
    }
  }
  void forward(const std::vector<uint8_t>& d, int toClient) {
    const sockaddr_in& to = toClient ? client : host;
    sendto(toClient ? clientSide : hostSide, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  int clientSide = -1, hostSide = -1;
  sockaddr_in host{}, client{};
  std::atomic<bool> bStop{false}, bRunning{false};
  std::thread worker;
};

// Plays until told to pause, writes its objects once the pause has held for a second, then plays
// on until the session ends (the host ends it in game over when told) or "quit"; reports the
// session screen at the end. `relayPort` != 0: the client's requests go to the relay instead of
// the broadcast.
int netRelayTestScript(NetPeer& p, bool bHost, uint16_t relayPort) {
  p.startSession(ContextNetManager::GAME_LAN);
  if (bHost) {
    if (!p.runUntil([&] { return p.state() == ContextNetManager::WAITINGFORREMOTE; }, 30)) return 10;
    p.report("hosting");
  } else if (relayPort) {
    p.manager->client->start(NetAddress(0x7F000001, relayPort));
  }
  if (!p.runUntil([&] { return p.state() == ContextNetManager::PLAY; }, 120)) return 11;
  p.report("joined");
  double pausedFor = 0.0;
  bool bWritten = false, bOver = false;
  while (p.state() == ContextNetManager::PLAY && !p.commanded("quit")) {
    p.play(0.2);
    if (bHost && p.commanded("pause") && !p.commanded("gameover") && !p.serverRoot()->contextOverlay)
      p.pressPause();
    if (bHost && p.commanded("gameover") && !bOver) {
      if (p.serverRoot()->contextOverlay) p.closePause();  // a paused game stands still
      bOver = true;
      p.endInGameOver();
    }
    MyRootObject* root = p.clientRoot();
    pausedFor = root && root->contextOverlay ? pausedFor + 0.2 : 0.0;
    if (pausedFor >= 2.0 && !bWritten) {
      bWritten = true;
      p.writeFile("map", NetPeer::objectMap(p.manager->client));
      p.report("paused");
    }
  }
  p.report("stop", p.screenMessages());
  return 0;
}

// A private network with the relay in it and a host that has started hosting.
class NetRelayTest : public ::testing::Test {
protected:
  void SetUp() override {
    QZ5_IN_PRIVATE_NETWORK();
    relayPointer = std::make_unique<LossyRelay>();
    hostPointer = std::make_unique<PeerProcess>(folder.path(), "Host", [](NetPeer& p) { return netRelayTestScript(p, true, 0); });
    ASSERT_TRUE(hostPointer->waitFor("hosting", NET_RELAY_TEST_WALL)) << hostPointer->reportText();
  }

  TempFolder folder;
  std::unique_ptr<LossyRelay> relayPointer;
  std::unique_ptr<PeerProcess> hostPointer;
};

TEST_F(NetRelayTest, JoinAndPlayThroughALossyDuplicatingReorderingRelay) {
  LossyRelay& relay = *relayPointer;
  PeerProcess& host = *hostPointer;
  const uint16_t relayPort = relay.port;
  PeerProcess direct(folder.path(), "Direct", [](NetPeer& p) { return netRelayTestScript(p, false, 0); });
  ASSERT_TRUE(direct.waitFor("joined", NET_RELAY_TEST_WALL)) << direct.reportText();
  PeerProcess relayed(folder.path(), "Relayed", [relayPort](NetPeer& p) { return netRelayTestScript(p, false, relayPort); });
  relay.start();
  ASSERT_TRUE(relayed.waitFor("joined", NET_RELAY_TEST_WALL)) << relayed.reportText();

  std::this_thread::sleep_for(std::chrono::duration<double>(30.0 / NetPeer::SPEED));
  host.command("pause");
  for (PeerProcess* peer : {&host, &direct, &relayed})
    ASSERT_TRUE(peer->waitFor("paused", NET_RELAY_TEST_WALL)) << peer->name << ": " << peer->reportText();
  const std::string map = host.fileText("map");
  EXPECT_GT(std::count(map.begin(), map.end(), '\n'), 10) << map;
  EXPECT_EQ(direct.fileText("map"), map);
  EXPECT_EQ(relayed.fileText("map"), map);
  for (int toClient : {0, 1}) {
    EXPECT_GT(relay.dropped[toClient], 0) << toClient;
    EXPECT_GT(relay.duplicated[toClient], 0) << toClient;
    EXPECT_GT(relay.reordered[toClient], 0) << toClient;
  }

  // The game ends in game over: the result reaches the relayed joiner too, not a disconnect.
  host.command("gameover");
  for (PeerProcess* peer : {&host, &direct, &relayed}) {
    std::string screen;
    ASSERT_TRUE(peer->waitFor("stop", NET_RELAY_TEST_WALL, &screen)) << peer->name << ": " << peer->reportText();
    EXPECT_NE(screen.find("Game over.|Stop.|"), std::string::npos) << peer->name << ": " << screen;
    EXPECT_EQ(peer->waitExit(NET_RELAY_TEST_WALL), 0) << peer->name;
  }
}

// Twenty joins in a row through the relay all succeed: the joiner repeats its request often
// enough that a fifth of the datagrams lost each way does not outlast its wait; each leave
// frees the place at once. Halfway, the joiner stands still for 3 s before it joins, as a
// process on a busy machine may: the join after it still has its whole wait.
TEST_F(NetRelayTest, TwentyJoinsThroughTheLossyRelayAllSucceed) {
  LossyRelay& relay = *relayPointer;
  PeerProcess& host = *hostPointer;
  const uint16_t relayPort = relay.port;
  relay.start();
  constexpr int JOINS = 20;
  PeerProcess joiner(folder.path(), "Joiner", [relayPort](NetPeer& p) {
    for (int i = 0; i < JOINS; i++) {
      if (i == JOINS / 2) std::this_thread::sleep_for(std::chrono::seconds(3));
      p.startSession(ContextNetManager::GAME_LAN);
      p.manager->client->start(NetAddress(0x7F000001, relayPort));
      p.runUntil([&] { return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP; }, 60);
      const bool bJoined = p.state() == ContextNetManager::PLAY;
      p.report(bJoined ? "joined" : "failed", std::to_string(i) + " " + p.screenMessages());
      if (bJoined) p.play(1.0);
      if (!p.leaveSession(30)) return 12;
      delete p.manager;
      p.manager = nullptr;
      p.app->activeNetManager = nullptr;
    }
    p.report("done");
    return 0;
  });
  // A few seconds a join; the bound stays under the test runner's own, so a stuck join is told.
  ASSERT_TRUE(joiner.waitFor("done", 5 * NET_RELAY_TEST_WALL)) << joiner.reportText();
  const std::string report = joiner.reportText();
  int joined = 0;
  for (size_t at = report.find("\njoined "); at != std::string::npos; at = report.find("\njoined ", at + 1)) joined++;
  EXPECT_EQ(joined, JOINS) << report;
  EXPECT_EQ(report.find("failed "), std::string::npos) << report;
  EXPECT_GT(relay.dropped[0] + relay.dropped[1], 0);
  host.command("quit");
  EXPECT_EQ(host.waitExit(NET_RELAY_TEST_WALL), 0);
  EXPECT_EQ(joiner.waitExit(NET_RELAY_TEST_WALL), 0);
  if (HasFailure()) ADD_FAILURE() << "host log:\n" << host.notableLog() << "joiner log:\n" << joiner.notableLog(20000);
}

}  // namespace
