// A stopped or suspended process: its engine clock jumps by seconds between two readings of the
// frame loop. Silence is measured in time the program ran, so such a stall drops no peer, expires
// no queued local datagram and spoils no round-trip time; a peer that really stops sending is
// still dropped after five seconds of that time, and the emulated local connection never is.
#include <gtest/gtest.h>

#include "engine/TimeKeeper.h"
#include "support/HostPair.h"

namespace {

// Longer than both the silence time-out and the bound on unacknowledged time.
constexpr double NET_STALL_SECONDS = 12.0;
constexpr double NET_STALL_STEP = 0.05;

class NetStallTest : public HostPairFixture {
protected:
  void SetUp() override {
    HostPairFixture::SetUp();
    static_assert(NET_STALL_SECONDS > 5.0 && NET_STALL_SECONDS > Node::MAX_UNACKED_SECONDS);
    ASSERT_DOUBLE_EQ(server->timeout, 5.0);
  }
  // The clock is read as a running frame loop reads it.
  void watchStalls() { qov->timeKeeper->watchStalls(); }
  // One network step as the roles take it: every listed side sends its update, then both are
  // serviced and the clock moves on.
  void exchange() {
    for (RecordingHost* host : {server.get(), client.get()})
      if (host->connections.firstChild) sendMessage(*host, {});
    step(NET_STALL_STEP);
  }
  void runFor(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / NET_STALL_STEP + 0.5); ++i) exchange();
  }
  // The server alone runs a step; the client neither sends nor reads (stopped or gone).
  void serverStep() {
    if (server->connections.firstChild) sendMessage(*server, {});
    server->service();
    advance(NET_STALL_STEP);
  }
  bool connected() {
    return server->connections.countChildren() == 1 && client->connections.countChildren() == 1;
  }
  // What the time keeper counts of a stall.
  static double countedStall() { return TimeKeeper::STALL_BOUND + qov->timer.period; }
};

struct StallCase {
  const char* name;
  bool bEmulated, bWatched, bKept;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledPairTest : public NetStallTest, public ::testing::WithParamInterface<StallCase> {};

// Both ends stand still for NET_STALL_SECONDS seconds (one machine, suspended) and go on. A jump of a clock
// that no frame loop reads is time that passed: only a peer of another process is dropped then.
TEST_P(StalledPairTest, StalledProcessKeepsItsPeers) {
  const StallCase& c = GetParam();
  if (!c.bEmulated) useRealSockets();
  if (c.bWatched) watchStalls();
  ASSERT_TRUE(connect());
  runFor(1.0);
  advance(NET_STALL_SECONDS);
  // The first look at the peers after the stall: what they sent before it has been read.
  server->service();
  client->service();
  runFor(1.0);
  ASSERT_EQ(connected(), c.bKept);
  if (!c.bKept) return;
  EXPECT_TRUE(server->disconnects.empty());
  EXPECT_TRUE(client->disconnects.empty());
  const size_t before = client->messages.size();
  sendMessage(*server, {0x5A, 0x11});
  runFor(0.2);
  ASSERT_GT(client->messages.size(), before);
  EXPECT_EQ(client->messages[before], (Bytes{0x5A, 0x11}));
}

INSTANTIATE_TEST_SUITE_P(
    Stall, StalledPairTest,
    ::testing::Values(StallCase{"EmulatedWatched", true, true, true}, StallCase{"EmulatedUnwatched", true, false, true},
                      StallCase{"SocketsWatched", false, true, true}, StallCase{"SocketsUnwatched", false, false, false}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// A peer of another process that stops sending is dropped once the host has run five seconds
// without hearing it; a stall of the host on the way counts only its bound.
TEST_F(NetStallTest, StoppedPeerIsDroppedAfterFiveSecondsOfRunningTime) {
  useRealSockets();
  watchStalls();
  ASSERT_TRUE(connect());
  runFor(1.0);
  const double heard = serverNode()->lastHeard;
  for (int i = 0; i < 40; ++i) serverStep();
  advance(NET_STALL_SECONDS);
  serverStep();
  ASSERT_EQ(server->connections.countChildren(), 1u) << "the stall is not silence";
  double droppedAt = 0.0;
  for (int i = 0; i < 200 && server->connections.countChildren() == 1; ++i) {
    droppedAt = now();
    serverStep();
  }
  ASSERT_EQ(server->disconnects, std::vector<std::string>{"pilot"});
  EXPECT_GT(droppedAt - heard, server->timeout);
  EXPECT_LE(droppedAt - heard, server->timeout + NET_STALL_STEP + 1e-6);
  EXPECT_GE(qov->timeKeeper->discardedTime, NET_STALL_SECONDS - countedStall() - 1e-6);
  EXPECT_NE(engine.logText().find("has been silent for 5."), std::string::npos)
      << engine.logText();
}

// The local connection of a solo or two-player game is never dropped for silence; only the bound
// on what it leaves unacknowledged (memory) applies.
TEST_F(NetStallTest, EmulatedPeerIsNeverDroppedForSilence) {
  ASSERT_TRUE(connect());
  runFor(0.5);
  const size_t unackedAtStart = serverNode()->outQunacked.size();
  const size_t silentSteps = static_cast<size_t>(60.0 / NET_STALL_STEP);  // a minute of running time
  for (size_t i = 0; i < silentSteps; ++i) serverStep();
  ASSERT_EQ(server->connections.countChildren(), 1u);
  EXPECT_TRUE(server->disconnects.empty());
  for (size_t i = unackedAtStart + silentSteps; i <= Node::MAX_UNACKED + 1; ++i) serverStep();
  EXPECT_EQ(server->disconnects, std::vector<std::string>{"pilot"});
  EXPECT_NE(engine.logText().find("datagrams unacknowledged; dropping it."), std::string::npos);
  EXPECT_EQ(engine.logText().find("has been silent"), std::string::npos);
}

// What waits in the emulated queue across a stall is still delivered, at once; what was in
// flight during it does not count the stall into the round-trip time.
TEST_F(NetStallTest, StallNeitherExpiresQueuedDatagramsNorInflatesThePing) {
  watchStalls();
  ASSERT_TRUE(connect());
  runFor(1.0);
  sendMessage(*server, {0x42});
  advance(NET_STALL_SECONDS);
  client->service();
  ASSERT_FALSE(client->messages.empty());
  EXPECT_EQ(client->messages.back(), Bytes{0x42});
  runFor(0.5);
  ASSERT_TRUE(connected());
  EXPECT_LT(serverNode()->ping, 0.25 + 0.1 * countedStall());
  EXPECT_LT(clientNode()->ping, 0.25 + 0.1 * countedStall());
}

}  // namespace
