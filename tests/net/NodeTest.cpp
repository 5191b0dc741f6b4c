// Peer node: sorted insert, in-order delivery, reassembly, acknowledgement with ping smoothing,
// resend-request choice, and the bounds that keep a hostile peer from hanging or flooding it.
#include <gtest/gtest.h>

#include "support/TransportFixture.h"

namespace {

// Each test drives one Node attached to a recording host. Finished messages land in host.inQready,
// while parts behind a gap stay in node->inQarrived, and the tests look at both queues directly.
class NodeTest : public TransportFixture {
protected:
  void SetUp() override {
    TransportFixture::SetUp();
    host.connection = new NetConnection(NetAddress("localhost", 0));
    host.bOwnsConnection = true;
    node = new Node(&host);
    host.connections.appendChild(node);
  }
  void TearDown() override {
    // The peers go first, while the host still has its connection. The host outlives TearDown as a
    // member, so the pointer is cleared rather than left dangling.
    host.disconnectAll();
    delete host.connection;
    host.connection = nullptr;
    TransportFixture::TearDown();
  }
  // A received message part: `size` bytes, the given sequence and continued bit.
  static Packet* part(int32_t sequence, bool continued = false, int size = 1, int seed = 0) {
    Packet* p = readerOf(patternBytes(size, seed + sequence));
    p->sequence = sequence;
    p->continued = continued;
    return p;
  }
  static std::vector<int32_t> sequences(const Node::PacketQueue& q) {
    std::vector<int32_t> s;
    for (const auto& p : q) s.push_back(p->sequence);
    return s;
  }
  uint32_t outOfOrder() { return host.connection->getCurrentStatistics()->outOfOrder; }

  RecordingHost host{true};
  Node* node = nullptr;
};

TEST_F(NodeTest, InOrderPartsAreDeliveredAtOnce) {
  for (int s = 1; s <= 3; ++s) node->newIncoming(part(s));
  EXPECT_EQ(node->sequenceIn, 3);
  EXPECT_TRUE(node->inQarrived.empty());
  EXPECT_EQ(host.inQready.size(), 3u);
  EXPECT_EQ(outOfOrder(), 0u);
}

TEST_F(NodeTest, PartBeyondAGapWaitsAndIsCountedOutOfOrderWhenTheGapFills) {
  node->newIncoming(part(1));
  node->newIncoming(part(3));
  EXPECT_EQ(sequences(node->inQarrived), std::vector<int32_t>{3});
  EXPECT_EQ(node->sequenceIn, 1);
  // Part 2 closes the gap: it is delivered first and the waiting 3 follows in the same call,
  // moving sequenceIn from 1 to 3. The count of 1 is for part 3.
  node->newIncoming(part(2));
  EXPECT_EQ(outOfOrder(), 1u);
  EXPECT_EQ(node->sequenceIn, 3);
  ASSERT_EQ(host.inQready.size(), 3u);
  EXPECT_EQ(host.inQready[1]->sequence, 2);
  EXPECT_EQ(host.inQready[2]->sequence, 3);
}

TEST_F(NodeTest, DuplicateWaitingPartIsStoredOnce) {
  node->newIncoming(part(4));
  node->newIncoming(part(4));
  node->newIncoming(part(6));
  node->newIncoming(part(5));
  EXPECT_EQ(sequences(node->inQarrived), (std::vector<int32_t>{4, 5, 6}));
}

TEST_F(NodeTest, FragmentsJoinIntoOneMessageOnlyWhenAllArrivedInOrder) {
  node->newIncoming(part(1, true, 300, 1));
  node->newIncoming(part(3, false, 100, 3));
  EXPECT_TRUE(host.inQready.empty());
  node->newIncoming(part(2, true, 200, 2));
  ASSERT_EQ(host.inQready.size(), 1u);
  Packet& m = *host.inQready.front();
  EXPECT_FALSE(m.bWriting);
  EXPECT_EQ(m.getSize(), 600);
  EXPECT_EQ(m.getUnread(), 600);
  EXPECT_EQ(m.sequence, 1);
  // part() adds the sequence to the seed, so the fragments carry seeds 1+1, 2+2 and 3+3, and a
  // join in the wrong order would show in the bytes.
  Bytes expected = patternBytes(300, 2);
  for (auto [n, seed] : {std::pair{200, 4}, {100, 6}}) {
    Bytes more = patternBytes(n, seed);
    expected.insert(expected.end(), more.begin(), more.end());
  }
  EXPECT_EQ(contentOf(m), expected);
  EXPECT_TRUE(node->inQcontiguous.empty());
  EXPECT_EQ(node->bufferedBytes, 0);
}

TEST_F(NodeTest, ResendRequestsStepThroughTheGaps) {
  node->sequenceIn = 4;
  node->newIncoming(part(7));
  node->newIncoming(part(10));
  std::vector<int32_t> asked;
  for (int i = 0; i < 6; ++i) asked.push_back(node->getResendRequest());
  // With 4 delivered and 7 and 10 waiting, the missing parts are 5, 6, 8 and 9. Each call returns
  // the next one and wraps to 5 after 9; 0 means there is nothing to ask for.
  EXPECT_EQ(asked, (std::vector<int32_t>{5, 6, 8, 9, 5, 6}));
  Node empty(&host);
  EXPECT_EQ(empty.getResendRequest(), 0);
}

TEST_F(NodeTest, AcknowledgementFreesAndSmoothsPing) {
  for (int s = 1; s <= 3; ++s) {
    auto* d = new Packet(Packet::MODE_SKIP1, 4);
    d->sequence = s;
    node->outQunacked.emplace_back(d);
  }
  const double t = now();
  node->outQunacked[0]->time = t - 0.10;
  node->outQunacked[1]->time = t - 0.04;
  node->outQunacked[2]->time = t;
  node->ackIn = 0;
  node->processAck();
  EXPECT_DOUBLE_EQ(node->ping, 0.25) << "an acknowledgement covering nothing";
  node->ackIn = 2;
  node->processAck();
  // The new ping is nine tenths of the old one plus one tenth of the age of the newest covered
  // packet: 0.9 * 0.25 + 0.1 * 0.04 = 0.229. Packet 1, aged 0.10, adds no sample.
  EXPECT_NEAR(node->ping, 0.229, 1e-9);
  EXPECT_EQ(sequences(node->outQunacked), std::vector<int32_t>{3});
  EXPECT_EQ(node->findUnacked(3), node->outQunacked[0].get());
  EXPECT_EQ(node->findUnacked(2), nullptr);
  node->ackIn = 1000;
  node->processAck();
  EXPECT_TRUE(node->outQunacked.empty());
}

TEST_F(NodeTest, PartsOutsideTheWindowAreDroppedWithAWarning) {
  node->newIncoming(part(Node::SEQUENCE_WINDOW + 1));
  node->newIncoming(part(2147483647));
  node->newIncoming(part(0));
  EXPECT_TRUE(node->inQarrived.empty());
  EXPECT_EQ(node->getResendRequest(), 0);
  // sequenceIn is still 0, so the window takes 1 up to and including SEQUENCE_WINDOW.
  node->newIncoming(part(Node::SEQUENCE_WINDOW));
  EXPECT_EQ(node->inQarrived.size(), 1u);
  EXPECT_NE(engine.logText().find("WARNING: dropped part 0 "), std::string::npos);
}

TEST_F(NodeTest, AMessageThatNeverEndsBreaksThePeer) {
  // The cap of 20000 parts, about 10 MB, ends the loop even if the node never gives up.
  int s = 1;
  while (!node->bBroken && s < 20000) node->newIncoming(part(s++, true, 512));
  EXPECT_TRUE(node->bBroken);
  EXPECT_LE(node->bufferedBytes, Node::MAX_BUFFERED_BYTES);
}

}  // namespace
