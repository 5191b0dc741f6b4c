// Datagram endpoints: real non-blocking UDP on the loopback address, the emulated endpoint,
// statistics windows and the loss/latency/jitter simulation.
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/CRandom.h"
#include "support/TransportFixture.h"

// The system's socket option query (its header clashes with the socket layer's names).
extern "C" int getsockopt(int fd, int level, int option, void* value, unsigned* size);

namespace {

// These are Linux's own values, spelled out because its header cannot be included here.
constexpr int LINUX_SOL_SOCKET = 1, LINUX_SO_BROADCAST = 6, LINUX_SO_RCVBUF = 8;

class NetConnectionTest : public TransportFixture {
protected:
  void SetUp() override {
    TransportFixture::SetUp();
    // Makes loopback addresses open real sockets. Tests of the emulated endpoint turn the flag on
    // again before they create their connections.
    qov->network->bEmulateLocalhost = false;
  }
  static void sendBytes(NetConnection& from, const Bytes& b, NetAddress to) {
    Packet p(Packet::MODE_SKIP1, 1024);
    writeBytes(p, b);
    from.sendRaw(&p, to);
  }
  // Polls a real socket (bounded) until a datagram arrives.
  static Packet* poll(NetConnection& c) {
    // Gives up after 20000 tries, so a lost datagram fails the test instead of hanging it.
    for (int i = 0; i < 20000; ++i) {
      if (Packet* p = c.receive()) return p;
      std::this_thread::yield();
    }
    return nullptr;
  }
  static int socketOption(int fd, int option) {
    int value = 0;
    unsigned size = sizeof value;
    getsockopt(fd, LINUX_SOL_SOCKET, option, &value, &size);
    return value;
  }
};

TEST_F(NetConnectionTest, LoopbackSocketSendsAndReceivesWholeDatagrams) {
  NetConnection a(NetAddress("127.0.0.1", 0));
  NetConnection b(NetAddress("127.0.0.1", 0));
  EXPECT_FALSE(a.bEmulated);
  EXPECT_EQ(b.receiveRaw(), nullptr) << "nothing waiting";
  EXPECT_TRUE(b.history.firstChild == nullptr) << "an empty receive counts nothing";
  sendBytes(a, {1, 2, 3, 4, 5}, b.address);
  Packet* p = poll(b);
  ASSERT_NE(p, nullptr);
  // With no simulated delay, receive() hands out the connection's own buffer rather than a new
  // packet.
  EXPECT_EQ(p, &b.receivePacket);
  EXPECT_EQ(contentOf(*p), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(p->address, a.address);
  EXPECT_FALSE(p->bWriting);
  NetStatistics* in = b.getCurrentStatistics();
  EXPECT_EQ(in->packetsIn, 1u);
  // The byte counters add 28 bytes to each datagram, the size of an IPv4 header plus a UDP header;
  // payloadIn leaves them out.
  EXPECT_EQ(in->bytesIn, 5u + 28u);
  EXPECT_EQ(in->payloadIn, 5u);
  NetStatistics* out = a.getCurrentStatistics();
  EXPECT_EQ(out->packetsOut, 1u);
  EXPECT_EQ(out->bytesOut, 33u);
  // Callers may release whatever receive() gave them, its own buffer and null included.
  b.releasePacket(p);  // the receive buffer is not deleted
  b.releasePacket(nullptr);
}

TEST_F(NetConnectionTest, SocketIsConfiguredAndBindingIsLogged) {
  NetConnection c(NetAddress(0u, 0));
  EXPECT_EQ(socketOption(c.wsaSocket, LINUX_SO_BROADCAST), 1);
  int wanted = NetConnection::RECEIVE_BUFFER_SIZE;
  // The kernel limits a requested receive buffer to rmem_max, so the smaller of the two is
  // expected. If the file can't be read, the full size is.
  std::ifstream rmem("/proc/sys/net/core/rmem_max");
  int cap = 0;
  if (rmem >> cap) wanted = std::min(wanted, cap);
  EXPECT_GE(socketOption(c.wsaSocket, LINUX_SO_RCVBUF), wanted);  // Linux reports it doubled
  const std::string log = engine.logText();
  EXPECT_NE(log.find("NetConnection::NetConnection(): Binding to address: 0.0.0.0:0."),
            std::string::npos);
  // The request named port 0; the log and the address must show the port the system chose.
  EXPECT_NE(log.find(stringFormat("Bound to address: 0.0.0.0:%d.", c.address.getPort())),
            std::string::npos);
  EXPECT_NE(c.address.getPort(), 0);
}

// A taken port is an everyday condition (a second game hosting on this machine): the endpoint
// stays closed and says why; it never ends the program and never sends or receives.
TEST_F(NetConnectionTest, BindingATakenPortLeavesTheEndpointClosedWithItsError) {
  NetConnection first(NetAddress(0u, 0));
  // The first endpoint is still alive and holds the port, so this bind must fail.
  NetConnection second(NetAddress(0u, first.address.getPort()));
  EXPECT_TRUE(first.isOpen());
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(second.failure, "WSAEADDRINUSE");
  EXPECT_NE(engine.logText().find("WARNING: bind(wsaSocket,address.getSockAddr(),sizeofSockAddr) failed with error "
                                  "WSAEADDRINUSE."),
            std::string::npos);
  Packet p(Packet::MODE_SKIP1, 16);
  uint32_t word = 7;
  p.doRawDWORD(word);
  // Sending on the closed endpoint has no effect: nothing arrives at first, and the statistics
  // below count no packet.
  second.sendRaw(&p, first.address);
  EXPECT_EQ(second.receive(), nullptr);
  Bytes got;
  EXPECT_FALSE(nextDatagram(first, got)) << "nothing left the closed endpoint";
  EXPECT_EQ(second.getCurrentStatistics()->packetsOut, 0u);
}

TEST_F(NetConnectionTest, SendsWrittenBytesWhileWritingAndLengthWhileReading) {
  qov->network->bEmulateLocalhost = true;
  NetConnection a(NetAddress("localhost", 0)), b(NetAddress("localhost", 0));
  // While writing, the datagram is the three bytes written so far, not the 64-byte capacity.
  Packet writing(Packet::MODE_SKIP1, 64);
  writeBytes(writing, {9, 8, 7});
  a.sendRaw(&writing, b.address);
  Packet* reading = readerOf({1, 2, 3, 4});
  uint8_t skip = 0;
  reading->doBytes(&skip, 1);  // a partly read packet still goes whole
  a.sendRaw(reading, b.address);
  // The packet may go right after sending, since the queued datagram no longer depends on it; its
  // bytes are still read correctly below.
  delete reading;
  Bytes got;
  ASSERT_TRUE(nextDatagram(b, got));
  EXPECT_EQ(got, (Bytes{9, 8, 7}));
  ASSERT_TRUE(nextDatagram(b, got));
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(b.receivePacket.address, a.address);
}

TEST_F(NetConnectionTest, LossOneDropsEveryDatagramAndCountsIt) {
  qov->network->bEmulateLocalhost = true;
  NetConnection a(NetAddress("localhost", 0)), b(NetAddress("localhost", 0));
  // Loss is applied by the receiver, so all three datagrams do reach the queue.
  b.simulatedLoss = 1.0;
  for (int i = 0; i < 3; ++i) sendBytes(a, {uint8_t(i)}, b.address);
  int calls = 0;
  // The limit of ten calls ends the loop even if a receive stops taking datagrams off the queue.
  while (!queued().empty() && calls < 10) {
    EXPECT_EQ(b.receive(), nullptr);
    ++calls;
  }
  EXPECT_EQ(calls, 3) << "each call loses one and returns";
  EXPECT_EQ(b.getCurrentStatistics()->packetsLost, 3u);
}

TEST_F(NetConnectionTest, LatencyHoldsDatagramsUntilDue) {
  qov->network->bEmulateLocalhost = true;
  NetConnection a(NetAddress("localhost", 0)), b(NetAddress("localhost", 0));
  b.simulatedLatency = 0.2;
  sendBytes(a, {42}, b.address);
  // This call takes the datagram off the network queue and holds it in inQsimulated. It is due 0.2
  // s after sending: still held at 0.19, delivered at 0.21.
  EXPECT_EQ(b.receive(), nullptr);
  EXPECT_EQ(b.inQsimulated.size(), 1u);
  advance(0.19);
  EXPECT_EQ(b.receive(), nullptr);
  advance(0.02);
  Packet* p = b.receive();
  ASSERT_NE(p, nullptr);
  // A held datagram lives in a packet of its own, so releasePacket() must be called to give it up.
  EXPECT_NE(p, &b.receivePacket);
  EXPECT_EQ(contentOf(*p), Bytes{42});
  EXPECT_EQ(p->address, a.address);
  b.releasePacket(p);
  EXPECT_TRUE(b.inQsimulated.empty());
}

TEST_F(NetConnectionTest, JitterIsSeededAndBounded) {
  qov->network->bEmulateLocalhost = true;
  auto delays = [&](uint32_t seed) {
    // Jitter draws from the C runtime's random generator, so seeding it fixes the whole sequence
    // of delays.
    crtSrand(seed);
    NetConnection a(NetAddress("localhost", 0)), b(NetAddress("localhost", 0));
    b.simulatedLatency = 0.1;
    b.simulatedJitter = 0.3;
    std::vector<double> result;
    for (int i = 0; i < 20; ++i) sendBytes(a, {uint8_t(i)}, b.address);
    const double sent = now();
    // A single call moves all twenty waiting datagrams into the held list. The clock stands still
    // meanwhile, so due time minus sent is the pure delay.
    b.receive();
    for (auto& held : b.inQsimulated) result.push_back(held->time - sent);
    return result;
  };
  std::vector<double> first = delays(5), again = delays(5);
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first, again);
  // Latency is the floor and jitter only adds to it: 0.1 plus something from 0 up to, but not
  // including, 0.3.
  for (double d : first) {
    EXPECT_GE(d, 0.1);
    EXPECT_LT(d, 0.4);
  }
  EXPECT_NE(first, delays(6));
}

TEST_F(NetConnectionTest, StatisticsRollBackToBackAndKeepTenWindows) {
  qov->network->bEmulateLocalhost = true;
  NetConnection a(NetAddress("localhost", 0));
  const double start = now();
  uint32_t sent = 0;
  // Twelve seconds of one-second windows are more than the history holds, so the oldest ones must
  // drop out.
  for (int step = 0; step < 120; ++step) {  // 12 s of traffic, one datagram every 0.1 s
    sendBytes(a, {1, 2}, NetAddress(0x7F000001, 99));
    ++sent;
    advance(0.1);
  }
  EXPECT_EQ(a.history.countChildren(), 10u);
  // Each window must start exactly where the one before it ended, so no traffic falls into a gap.
  double expectedStart = static_cast<NetStatistics*>(a.history.firstChild)->startTime;
  uint32_t inHistory = 0;
  for (BasicLink* l = a.history.firstChild; l; l = l->next) {
    auto* w = static_cast<NetStatistics*>(l);
    EXPECT_DOUBLE_EQ(w->startTime, expectedStart);
    expectedStart = w->endTime;
    inHistory += w->packetsOut;
  }
  const NetStatistics* current = static_cast<NetStatistics*>(a.history.lastChild);
  // A window enters the totals when it closes, so the last, still open one has to be added to
  // reach the number sent.
  EXPECT_EQ(a.totals.packetsOut + current->packetsOut, sent);
  // Two payload bytes plus 28 of headers make 30 per datagram.
  EXPECT_EQ(a.totals.bytesOut, (sent - current->packetsOut) * 30u);
  EXPECT_LE(static_cast<NetStatistics*>(a.history.firstChild)->startTime, start + 3.0);
  EXPECT_GT(inHistory, 0u);
}

TEST_F(NetConnectionTest, WindowAddAndResetCoverEveryCounter) {
  NetStatistics x(2.0), y(0.0);
  uint32_t v = 1;
  // Every counter gets a different value, so one that is skipped or mixed up with another shows.
  // Adding twice then tells accumulating from assigning.
  for (auto counter : NetStatistics::NAMED_COUNTERS) y.*counter = v++;
  for (uint32_t& c : y.commandCounts) c = v++;
  x.add(&y);
  x.add(&y);
  v = 1;
  for (auto counter : NetStatistics::NAMED_COUNTERS) EXPECT_EQ(x.*counter, 2 * v++);
  for (uint32_t c : x.commandCounts) EXPECT_EQ(c, 2 * v++);
  x.reset();
  for (auto counter : NetStatistics::NAMED_COUNTERS) EXPECT_EQ(x.*counter, 0u);
  for (uint32_t c : x.commandCounts) EXPECT_EQ(c, 0u);
  // A reset clears the counters but keeps the start time, and the window ends one second after it.
  EXPECT_DOUBLE_EQ(x.startTime, 2.0);
  EXPECT_DOUBLE_EQ(x.endTime, 3.0);
}

TEST_F(NetConnectionTest, ClosingAnEmulatedEndpointFlushesItsQueue) {
  qov->network->bEmulateLocalhost = true;
  NetConnection a(NetAddress("localhost", 0));
  auto b = std::make_unique<NetConnection>(NetAddress("localhost", 0));
  sendBytes(a, {1}, b->address);
  sendBytes(*b, {2}, a.address);
  b.reset();
  // Closing b discards the datagram waiting for it, while the one it sent to a stays deliverable.
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0]->destination, a.address);
}

}  // namespace
