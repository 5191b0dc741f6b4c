// The emulated localhost queue: per-destination order, expiry after 1.0 s of engine time,
// flushing on close, and the ports handed to emulated endpoints.
#include <gtest/gtest.h>

#include "support/TransportFixture.h"

namespace {

// Sends and receives as three endpoints on one IP that differ only in their port, so each test
// also depends on ports being compared.
class QovNetworkQueueTest : public TransportFixture {
protected:
  void send(const Bytes& b, NetAddress from, NetAddress to) {
    qov->network->sendEmulatedPacket(b.data(), static_cast<uint32_t>(b.size()), from, to);
  }
  // Receives for `local`; returns the bytes or "none".
  bool take(NetAddress local, Bytes& out, NetAddress* from = nullptr) {
    // The size limits what a receive accepts: 64 bytes here, which makes a 100-byte datagram
    // oversize.
    uint8_t buffer[64];
    // Preset values that no test sends, so a failed receive that wrote to its outputs would show.
    NetAddress source(0x01020304, 9);
    uint32_t length = 12345;
    if (!qov->network->receiveEmulatedPacket(local, source, buffer, sizeof buffer, length)) {
      EXPECT_EQ(source, NetAddress(0x01020304, 9));  // outputs untouched
      EXPECT_EQ(length, 12345u);
      return false;
    }
    out.assign(buffer, buffer + length);
    if (from) *from = source;
    return true;
  }
  NetAddress a{0x7F000001, 1}, b{0x7F000001, 2}, c{0x7F000001, 3};
};

TEST_F(QovNetworkQueueTest, DeliversPerDestinationInSendingOrder) {
  for (int i = 0; i < 3; ++i) send({uint8_t(i)}, a, b);
  // Lies in the queue between datagrams for b. Receives for b have to pass over it and leave it
  // for c.
  send({0xCC}, a, c);
  for (int i = 3; i < 5; ++i) send({uint8_t(i)}, a, b);
  Bytes got;
  NetAddress from;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(take(b, got, &from));
    EXPECT_EQ(got, Bytes{uint8_t(i)});
    EXPECT_EQ(from, a);
  }
  EXPECT_FALSE(take(b, got));
  ASSERT_TRUE(take(c, got));
  EXPECT_EQ(got, Bytes{0xCC});
}

TEST_F(QovNetworkQueueTest, ZeroLengthDatagramPasses) {
  send({}, a, b);
  // Filled beforehand, so an empty result proves that a datagram of length 0 arrived, as distinct
  // from no datagram.
  Bytes got{1, 2};
  ASSERT_TRUE(take(b, got));
  EXPECT_TRUE(got.empty());
}

TEST_F(QovNetworkQueueTest, ExpiresAfterOneSecondOfEngineTimeOnAnyReceive) {
  send({1}, a, b);
  advance(1.0);
  Bytes got;
  EXPECT_TRUE(take(b, got)) << "exactly 1.0 s old stays";
  send({2}, a, b);
  // 1.5 s is past the limit. The receive for c finds nothing of its own, yet removes the datagram
  // meant for b.
  advance(1.5);
  EXPECT_FALSE(take(c, got));  // another endpoint's receive expires it
  EXPECT_TRUE(queued().empty());
}

TEST_F(QovNetworkQueueTest, PausedTimeDoesNotAgeDatagrams) {
  send({7}, a, b);
  advance(3.0);
  // Age counts engine time: 3.0 s on the clock less 3.0 s discarded leaves 0, well within the 1.0
  // s limit.
  qov->timeKeeper->discardedTime += 3.0;  // the engine was paused for those 3 s
  Bytes got;
  EXPECT_TRUE(take(b, got));
}

TEST_F(QovNetworkQueueTest, FlushDiscardsOnlyTheClosedAddress) {
  NetAddress otherPort(0x7F000001, 77);
  send({1}, a, b);
  send({2}, a, otherPort);
  send({3}, a, b);
  send({4}, b, a);
  qov->network->flushEmulatedPackets(b);
  // Of four datagrams the two addressed to b go. The one to port 77 and the one b itself sent
  // remain, as only the destination counts.
  ASSERT_EQ(queued().size(), 2u);
  EXPECT_EQ(queued()[0]->destination, otherPort);
  EXPECT_NE(engine.logText().find("Flushed packets for 127.0.0.1:2, queue length is now 2."),
            std::string::npos);
}

TEST_F(QovNetworkQueueTest, OversizeDatagramIsDroppedWithWarningAndSearchGoesOn) {
  send(Bytes(100, 0xAB), a, b);
  send({5}, a, b);
  Bytes got;
  ASSERT_TRUE(take(b, got));
  EXPECT_EQ(got, Bytes{5});
  EXPECT_NE(engine.logText().find("WARNING: dropped a datagram of 100 bytes"), std::string::npos);
}

TEST_F(QovNetworkQueueTest, EmulatedEndpointsTakePortsOneTwoThreeNeverReused) {
  auto* first = new NetConnection(NetAddress("localhost", 0));
  // The requested port 5000 is not used: an emulated endpoint takes the next number, here 2.
  NetConnection second(NetAddress("localhost", 5000));
  EXPECT_TRUE(first->bEmulated);
  EXPECT_EQ(first->address.toString(), "127.0.0.1:1");
  EXPECT_EQ(second.address.toString(), "127.0.0.1:2");
  // Port 1 is free from here on, but the counter only moves forward, so the third endpoint gets 3.
  delete first;
  NetConnection third(NetAddress("localhost", 0));
  EXPECT_EQ(third.address.getPort(), 3);
  EXPECT_NE(engine.logText().find("Creating emulated localhost connection: 127.0.0.1:1."),
            std::string::npos);
}

TEST_F(QovNetworkQueueTest, ServiceWritesEmulationKeyAndHonoursNo) {
  EXPECT_EQ(qov->config->getString("QovNetwork", "bEmulateLocalhost"), "Yes");
  EXPECT_TRUE(qov->network->bEmulateLocalhost);
  // The setting is read when the service is constructed, so changing the config needs a new
  // service to take effect.
  delete qov->network;
  qov->config->setBool("QovNetwork", "bEmulateLocalhost", false);
  qov->network = new QovNetwork();
  EXPECT_FALSE(qov->network->bEmulateLocalhost);
  // With emulation off, the requested port 0 is replaced by a real, nonzero one.
  NetConnection real(NetAddress("127.0.0.1", 0));
  EXPECT_FALSE(real.bEmulated);
  EXPECT_EQ(real.address.getIP(), 0x7F000001u);
  EXPECT_NE(real.address.getPort(), 0);
}

}  // namespace
