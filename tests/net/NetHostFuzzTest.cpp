// Hostile datagrams: random, truncated, negative lengths and huge sequence gaps never stop the
// host; each is dropped with at most one warning, and the connection keeps working.
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/Crc32.h"
#include "support/HostPair.h"

namespace {

class NetHostFuzzTest : public HostPairFixture {
protected:
  void SetUp() override {
    HostPairFixture::SetUp();
    ASSERT_TRUE(connect());
  }
  static size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Bytes of a normal datagram head from the client to the server, before the fragment command.
  Bytes head(int32_t sequence) {
    Packet p(Packet::MODE_SKIP1, 64);
    uint32_t id = serverNode()->nodeUID;
    p.doRawDWORD(id);
    p.sequence = sequence;
    p.continued = false;
    p.doHeader();
    int32_t ack = 0;
    p.doUInt(ack);
    uint8_t one = 1;
    p.doBit(one, 0);
    return contentOf(p);
  }
  // A message still gets through both ways.
  void expectWorkingConnection() {
    const size_t before = server->messages.size();
    for (int i = 0; i < 100 && server->messages.size() == before; ++i) {
      sendMessage(*client, {0x55});
      sendMessage(*server, {});
      step();
    }
    ASSERT_GT(server->messages.size(), before);
    EXPECT_EQ(server->messages.back(), Bytes{0x55});
  }
};

TEST_F(NetHostFuzzTest, EachHostileDatagramIsDroppedWithOneWarning) {
  const NetAddress from = client->connection->address;
  Bytes negativeLength = head(1);
  negativeLength.insert(negativeLength.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 'x'});
  Bytes hugeGap = head(1 << 30);
  hugeGap.insert(hugeGap.end(), {1, 0, 0, 0, 0});
  const uint32_t crc = crc32("x", 1);
  hugeGap[hugeGap.size() - 4] = uint8_t(crc);
  hugeGap[hugeGap.size() - 3] = uint8_t(crc >> 8);
  hugeGap[hugeGap.size() - 2] = uint8_t(crc >> 16);
  hugeGap[hugeGap.size() - 1] = uint8_t(crc >> 24);
  hugeGap.push_back('x');
  Bytes overlongVarint = head(1);
  overlongVarint.insert(overlongVarint.end(), {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
  const Bytes fullHead = head(1);
  // A connect request is read only from an address that the server does not list yet: from a
  // listed peer it is ignored ("already exists") before its game name is read.
  const NetAddress stranger(0x7F000001, 4000);
  ASSERT_EQ(server->findConnection(stranger), nullptr);
  const Bytes longGameName = {0xFB, 0xFC, 0xFD, 0xFE, 0, 0, 0, 0, 0xC8, 0x01, 'Q', 'Z', '5'};
  const std::vector<std::tuple<const char*, Bytes, NetAddress, size_t, bool>> hostile = {
      {"truncated id", {0x01, 0x02}, from, 1, false},
      {"negative length", negativeLength, from, 1, false},
      {"huge sequence gap", hugeGap, from, 1, false},
      {"overlong varint", overlongVarint, from, 1, false},
      {"truncated head", Bytes(fullHead.begin(), fullHead.begin() + 5), from, 1, false},
      {"long game name", longGameName, stranger, 1, false},
      {"long game name from a listed peer", longGameName, from, 0, true},
  };
  for (const auto& [what, bytes, source, expectedWarnings, ignoredAsListed] : hostile) {
    const size_t warnings = countOf(engine.logText(), "WARNING");
    const size_t listed = countOf(engine.logText(), "already exists");
    inject(*server, bytes, source);
    EXPECT_EQ(countOf(engine.logText(), "WARNING"), warnings + expectedWarnings) << what;
    EXPECT_EQ(countOf(engine.logText(), "already exists"), listed + (ignoredAsListed ? 1 : 0)) << what;
  }
  EXPECT_EQ(server->connections.countChildren(), 1u);
  expectWorkingConnection();
}

TEST_F(NetHostFuzzTest, SeededMutationsNeverStopEitherHost) {
  // A corpus of valid datagrams of both kinds, as the hosts send them.
  std::vector<Bytes> corpus;
  sendMessage(*client, patternBytes(700, 1));
  sendMessage(*client, {});
  client->sendConnectRequest(server->connection->address);
  server->sendRefuse("Server is full.", client->connection->address);
  sendMessage(*server, patternBytes(40, 2));
  server->sendDisconnect(serverNode());
  for (EmulatedPacket* p : queued()) corpus.push_back(bytesOf(p));
  qov->network->EmulatedPacketQueue.deleteChildren();

  std::mt19937 random(20240611);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const NetAddress addresses[] = {client->connection->address, server->connection->address,
                                  NetAddress(0x7F000001, 4000), NetAddress(0x0A000001, 1)};
  for (int i = 0; i < 4000; ++i) {
    Bytes b = corpus[pick(corpus.size())];
    switch (pick(5)) {
      case 0:  // flip bytes
        for (int k = 0; k < 3 && !b.empty(); ++k) b[pick(b.size())] ^= uint8_t(1 + pick(255));
        break;
      case 1:  // truncate
        b.resize(pick(b.size() + 1));
        break;
      case 2:  // random bytes after a valid start
        b.resize(std::min<size_t>(b.size(), 4 + pick(8)));
        for (size_t k = pick(40); k > 0; --k) b.push_back(uint8_t(random()));
        break;
      case 3:  // random datagram
        b.assign(pick(64), 0);
        for (uint8_t& x : b) x = uint8_t(random());
        break;
      default:  // varint-ish 0xFF run inside
        if (b.size() > 6) std::fill(b.begin() + 4, b.begin() + std::min<size_t>(b.size(), 10), 0xFF);
    }
    RecordingHost& target = (i & 1) ? *server : *client;
    inject(target, b, addresses[pick(4)]);
    if (i % 50 == 0) step();
  }
  // Whatever the mutations removed, the hosts still connect and exchange messages.
  client->disconnectAll();
  server->disconnectAll();
  step();
  qov->network->EmulatedPacketQueue.deleteChildren();
  ASSERT_TRUE(connect());
  expectWorkingConnection();
}

}  // namespace
