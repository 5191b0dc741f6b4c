// Scenarios over a faulty transport: loss, duplication, reordering and corruption of the
// emulated queue, and loss over real loopback UDP. Every message arrives once, in order.
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/CRandom.h"
#include "support/HostPair.h"

namespace {

// Each value is a probability from 0 to 1, and Faults{...} initializers depend on this field
// order.
struct Faults {
  double drop, duplicate, reorder, corrupt;
};

// Both tests send patterned messages each way while datagrams get lost, then rebuild the expected
// messages from a copy of the size generator. This holds only while sender and checker draw sizes
// in the same order: the server's, then the client's, once per step.
class NetHostScenarioTest : public HostPairFixture {
protected:
  // Applies seeded faults to every queued datagram.
  void disturb(const Faults& f) {
    // The list is a snapshot, so duplicates appended below are not disturbed in this call and
    // moving links does not upset the loop.
    std::vector<EmulatedPacket*> list = queued();
    for (size_t i = 0; i < list.size(); ++i) {
      EmulatedPacket* p = list[i];
      if (chance(f.drop)) {
        delete p;
        continue;
      }
      if (chance(f.duplicate))
        queue().appendChild(new EmulatedPacket(p->data.get(), p->length, p->source,
                                               p->destination, p->queuedAt));
      if (chance(f.corrupt) && p->length > 0) p->data[random() % p->length] ^= 0x10;
      if (chance(f.reorder) && p->next) {
        // Swaps p with its successor: in A B C, moving A gives B A C. With only A B there is no
        // link after B, so A is appended.
        BasicLink* after = p->next->next;
        queue().removeChild(p);
        if (after)
          queue().insertBefore(p, after);
        else
          queue().appendChild(p);
      }
    }
  }
  // Draws 0 to 9999, so 0.05 is met by 0 to 499; 0 never hits and 1 always does.
  bool chance(double p) { return (random() % 10000) < p * 10000; }

  // Sends `count` messages each way, one per step, then drains; returns steps used.
  int exchange(int count, const Faults& faults, int maxSteps) {
    int steps = 0;
    for (; steps < maxSteps; ++steps) {
      if (steps < count) {
        sendMessage(*server, patternBytes(static_cast<int>(sizeRandom() % 1400), steps));
        sendMessage(*client, patternBytes(static_cast<int>(sizeRandom() % 300), 1000 + steps));
      } else {
        // Empty messages keep datagrams flowing, since acknowledgements and resend requests travel
        // in their heads.
        sendMessage(*server, {});
        sendMessage(*client, {});
      }
      disturb(faults);
      step();
      if (delivered(*client, count, 0) && delivered(*server, count, 1000)) break;
    }
    return steps;
  }
  // Messages arrive in order, so the first `count` are the sent ones once all have arrived.
  static bool delivered(RecordingHost& h, int count, int) { return h.messages.size() >= size_t(count); }
  // `sizes` must be the generator's state from before the first send. Both sizes are drawn on each
  // pass though one is used, or the replay would drift: server sizes come from draws 1, 3, 5,
  // client sizes from 2, 4, 6.
  static void expectExactly(RecordingHost& h, int count, int seedBase, std::mt19937 sizes,
                            bool serverSide) {
    std::vector<Bytes> expected;
    for (int i = 0; i < count; ++i) {
      int serverSize = static_cast<int>(sizes() % 1400);
      int clientSize = static_cast<int>(sizes() % 300);
      expected.push_back(patternBytes(serverSide ? clientSize : serverSize, seedBase + i));
    }
    ASSERT_GE(h.messages.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), h.messages.begin()));
    // Surplus messages may only be the empty ones from draining; a repeated non-empty message at
    // the end fails here.
    for (size_t i = expected.size(); i < h.messages.size(); ++i) EXPECT_TRUE(h.messages[i].empty());
  }

  // Kept apart from the sizes because the number of fault draws varies with the traffic, which
  // would break the replay.
  std::mt19937 random{77};      // faults
  std::mt19937 sizeRandom{78};  // message sizes
};

TEST_F(NetHostScenarioTest, FaultyEmulatedTransportDeliversEveryMessageOnceInOrder) {
  ASSERT_TRUE(connect());
  const std::mt19937 sizes = sizeRandom;
  const int count = 150;
  const int steps = exchange(count, Faults{0.06, 0.05, 0.08, 0.03}, 3000);
  EXPECT_LT(steps, 3000) << "did not converge";
  expectExactly(*client, count, 0, sizes, false);
  expectExactly(*server, count, 1000, sizes, true);
  EXPECT_EQ(server->connections.countChildren(), 1u);
  EXPECT_EQ(client->connections.countChildren(), 1u);
  // Shows that corruption really reached a host, so the test cannot pass on undamaged traffic
  // alone.
  EXPECT_NE(engine.logText().find("WARNING: received corrupt packet contents"), std::string::npos);
}

TEST_F(NetHostScenarioTest, LossyLoopbackUdpDeliversEveryMessageOnceInOrder) {
  qov->network->bEmulateLocalhost = false;
  server = makeHost(true, "host");
  server->maxConnections = 4;
  client = makeHost(false, "pilot");
  client->maxConnections = 1;
  const NetAddress serverAddress(0x7F000001, server->connection->address.getPort());
  crtSrand(3);
  client->connection->simulatedLoss = 0.1;
  server->connection->simulatedLoss = 0.1;
  for (int i = 0; i < 200 && client->connections.countChildren() == 0; ++i) {
    // A request or its answer may be lost, so it is repeated every 20 rounds, at most 10 times.
    if (i % 20 == 0) client->sendConnectRequest(serverAddress);
    step(0.005);
    std::this_thread::yield();
  }
  ASSERT_EQ(client->connections.countChildren(), 1u);
  const std::mt19937 sizes = sizeRandom;
  const int count = 100;
  int steps = 0;
  // Like exchange() but without disturb(), as loss is set on the connections; reaching 5000 means
  // the messages did not all arrive.
  for (; steps < 5000; ++steps) {
    if (steps < count) {
      sendMessage(*server, patternBytes(static_cast<int>(sizeRandom() % 1400), steps));
      sendMessage(*client, patternBytes(static_cast<int>(sizeRandom() % 300), 1000 + steps));
    } else {
      sendMessage(*server, {});
      sendMessage(*client, {});
    }
    step();
    if (delivered(*client, count, 0) && delivered(*server, count, 1000)) break;
  }
  EXPECT_LT(steps, 5000);
  expectExactly(*client, count, 0, sizes, false);
  expectExactly(*server, count, 1000, sizes, true);
}

}  // namespace
