// UDP host: control and normal datagrams byte for byte, the handshake with every refusal,
// fragments, resends on request, old sequences, time-outs and disconnect notices.
#include <gtest/gtest.h>

#include "engine/Crc32.h"
#include "net/NetWarnings.h"
#include "support/HostPair.h"

namespace {

// A normal datagram as a conforming peer writes it (resend 0 = no request).
Bytes normalDatagram(uint32_t id, int32_t sequence, bool continued, int32_t ack, int32_t resend,
                     const Bytes& fragment, bool badCrc = false) {
  Packet p(Packet::MODE_SKIP1, 1024);
  p.doRawDWORD(id);
  p.sequence = sequence;
  p.continued = continued;
  p.doHeader();
  p.doUInt(ack);
  if (resend > 0) {
    uint8_t zero = 0;
    p.doBit(zero, 0);
    p.doUInt(resend);
  }
  uint8_t one = 1;
  p.doBit(one, 0);
  int32_t length = static_cast<int32_t>(fragment.size());
  p.doUInt(length);
  uint32_t crc = crc32(fragment.data(), length) ^ (badCrc ? 1u : 0u);
  p.doRawDWORD(crc);
  if (length) p.doBytes(const_cast<uint8_t*>(fragment.data()), length);
  return contentOf(p);
}

class NetHostTest : public HostPairFixture {
protected:
  std::vector<Bytes> queuedBytes() {
    std::vector<Bytes> all;
    for (EmulatedPacket* p : queued()) all.push_back(bytesOf(p));
    return all;
  }
  // The fragment length of a queued normal datagram.
  static int fragmentLength(const Bytes& d, bool* continued = nullptr, int32_t* seq = nullptr) {
    std::unique_ptr<Packet> p(readerOf(d));
    uint32_t id = 0;
    p->doRawDWORD(id);
    p->doHeader();
    int32_t ack = 0;
    p->doUInt(ack);
    uint8_t bit = 0;
    p->doBit(bit, 0);
    int32_t length = -1;
    p->doUInt(length);
    if (continued) *continued = p->continued;
    if (seq) *seq = p->sequence;
    return length;
  }
};

TEST_F(NetHostTest, ControlDatagramsAreByteExact) {
  NetHost host("QZ5", 3.72, "pilot", 0, false);
  host.connection = client->connection;
  host.hostUID = 0x11223344;
  Node* node = new Node(&host);
  node->address = NetAddress(0x7F000001, 50);
  host.connections.appendChild(node);
  host.sendConnectRequest(NetAddress(0x7F000001, 50));
  host.sendDisconnect(node);
  host.connection = nullptr;
  ASSERT_EQ(queued().size(), 1u + NetHost::DISCONNECT_COPIES);
  const Bytes request{0xFB, 0xFC, 0xFD, 0xFE, 0, 0, 0, 0, 3, 'Q' ^ 0x2E, 'Z' ^ 0x2E, '5' ^ 0x2E,
                      0x7B, 0x14, 0x6E, 0x40, 5, 'p' ^ 0x2E, 'i' ^ 0x2E, 'l' ^ 0x2E,
                      'o' ^ 0x2E, 't' ^ 0x2E};
  EXPECT_EQ(bytesOf(queued()[0]), request);
  for (int copy = 1; copy <= NetHost::DISCONNECT_COPIES; copy++)
    EXPECT_EQ(bytesOf(queued()[copy]), (Bytes{0xFB, 0xFC, 0xFD, 0xFE, 0x03, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
}

TEST_F(NetHostTest, NormalDatagramIsByteExactWithAndWithoutResendRequest) {
  server->hostUID = 0x11223344;
  Node* node = new Node(server.get());
  node->address = client->connection->address;
  server->connections.appendChild(node);
  node->sequenceOut = 4;
  node->sequenceIn = 3;
  Packet abc(Packet::MODE_SKIP1, 16);
  writeBytes(abc, {'a', 'b', 'c'});
  server->sendReliable(abc, node);
  EXPECT_EQ(bytesOf(queued().back()), (Bytes{0x44, 0x33, 0x22, 0x11, 0x05, 0x02, 0x03, 0x03, 0xC2,
                                             0x41, 0x24, 0x35, 0x61, 0x62, 0x63}));
  node->sequenceOut = 4;
  auto* waiting = readerOf({1});
  waiting->sequence = 8;
  node->inQarrived.emplace_back(waiting);
  node->lastResendRequest = 6;
  server->sendReliable(abc, node);
  EXPECT_EQ(bytesOf(queued().back()),
            (Bytes{0x44, 0x33, 0x22, 0x11, 0x05, 0x04, 0x03, 0x07, 0x03, 0xC2, 0x41, 0x24, 0x35,
                   0x61, 0x62, 0x63}));
  EXPECT_EQ(node->outQunacked.size(), 2u);
}

TEST_F(NetHostTest, MessagesAreCutIntoFragmentsOfAtMost512Bytes) {
  ASSERT_TRUE(connect());
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {0, {0}}, {511, {511}}, {512, {257, 255}}, {1024, {342, 342, 340}},
      {2000, {501, 501, 501, 497}}};
  for (const auto& [size, pieces] : cases) {
    client->messages.clear();
    const Bytes message = patternBytes(size, size);
    sendMessage(*server, message);
    std::vector<int> lengths;
    int32_t firstSequence = 0;
    for (size_t i = 0; i < queued().size(); ++i) {
      bool continued = false;
      int32_t seq = 0;
      lengths.push_back(fragmentLength(bytesOf(queued()[i]), &continued, &seq));
      if (i == 0) firstSequence = seq;
      EXPECT_EQ(seq, firstSequence + static_cast<int32_t>(i));
      EXPECT_EQ(continued, i + 1 < queued().size());
      EXPECT_LE(queued()[i]->length, 541u);
    }
    EXPECT_EQ(lengths, pieces) << size;
    step();
    ASSERT_EQ(client->messages.size(), 1u) << size;
    EXPECT_EQ(client->messages[0], message);
  }
}

TEST_F(NetHostTest, HandshakeListsEachSideAtTheOther) {
  ASSERT_TRUE(connect());
  EXPECT_EQ(serverNode()->name, "pilot");
  EXPECT_EQ(clientNode()->name, "ServerPlayer");
  EXPECT_EQ(client->hostUID, serverNode()->nodeUID);
  EXPECT_EQ(clientNode()->nodeUID, server->hostUID);
  EXPECT_EQ(server->connects.size(), 1u);
  EXPECT_EQ(client->connects.size(), 1u);
  const std::string log = engine.logText();
  EXPECT_NE(log.find("NetHost::serviceInPacketSpecial(): New Connect attempt from 127.0.0.1:2"),
            std::string::npos);
  EXPECT_NE(log.find("Accepting connection..."), std::string::npos);
  EXPECT_NE(log.find("Connection acccepted by 127.0.0.1:1"), std::string::npos);
}

TEST_F(NetHostTest, ServerChecksRefuseWithTheirTexts) {
  struct Case {
    std::string game;
    double version;
    bool full;
    std::string failure;  // "" = accepted
  };
  const Case cases[] = {
      {"QZ5", 3.72, false, ""},
      {"QZ5 demo", 3.6f, false, ""},  // the single-precision 3.60 is accepted
      {"XYZ", 3.72, true, "Server is full."},
      {"XYZ", 3.72, false, "Incompatible game."},
      {"QZ5", 3.59, false, "You need at least version 3.60 of the game (you have 3.59)."},
  };
  for (const Case& c : cases) {
    server->disconnectAll();
    server->maxConnections = c.full ? 0 : 4;
    auto peer = makeHost(false, "peer", c.version, c.game);
    peer->maxConnections = 1;
    peer->sendConnectRequest(server->connection->address);
    server->service();
    peer->service();
    if (c.failure.empty()) {
      EXPECT_EQ(server->connections.countChildren(), 1u) << c.game << c.version;
      EXPECT_TRUE(peer->failures.empty());
    } else {
      EXPECT_EQ(server->connections.countChildren(), 0u) << c.failure;
      EXPECT_EQ(peer->failures, std::vector<std::string>{c.failure});
    }
  }
}

TEST_F(NetHostTest, ClientRejectsATooOldServerWithoutAnswering) {
  server->version = 3.5;
  client->sendConnectRequest(server->connection->address);
  server->service();
  client->service();
  EXPECT_EQ(client->failures,
            std::vector<std::string>{"Server must be at least version 3.60 of the game (it's 3.50)."});
  EXPECT_EQ(client->connections.countChildren(), 0u);
  EXPECT_TRUE(queued().empty()) << "nothing sent back";
}

// A lost accept must not make the join fail: the client's repeated request is answered again.
TEST_F(NetHostTest, RepeatedRequestFromAListedPeerIsAcceptedAgain) {
  client->sendConnectRequest(server->connection->address);
  server->service();
  ASSERT_EQ(server->connections.countChildren(), 1u);
  qov->network->EmulatedPacketQueue.deleteChildren();  // the accept is lost
  client->service();
  EXPECT_EQ(client->connections.countChildren(), 0u);
  client->sendConnectRequest(server->connection->address);
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 1u) << "still one peer";
  EXPECT_EQ(server->connects.size(), 1u) << "joined once";
  EXPECT_NE(engine.logText().find("127.0.0.1:2 already exists"), std::string::npos);
  client->service();
  ASSERT_EQ(client->connections.countChildren(), 1u);
  EXPECT_EQ(clientNode()->nodeUID, server->hostUID);
  EXPECT_EQ(client->hostUID, serverNode()->nodeUID);
}

// A probe (the magic alone) and unknown commands are ignored without a word in the log.
TEST_F(NetHostTest, ProbesAndUnknownCommandsAreIgnoredQuietly) {
  ASSERT_TRUE(connect());
  const std::string before = engine.logText();
  inject(*server, {0xFB, 0xFC, 0xFD, 0xFE}, client->connection->address);
  inject(*server, {0xFB, 0xFC, 0xFD, 0xFE, 9, 0, 0, 0}, NetAddress(0x0A000009, 5));
  EXPECT_EQ(engine.logText(), before);
  EXPECT_EQ(server->connections.countChildren(), 1u);
}

// A peer that keeps talking but never acknowledges is dropped once its oldest unacknowledged
// datagram is MAX_UNACKED_SECONDS old, like a silent one.
TEST_F(NetHostTest, PeerThatNeverAcknowledgesIsDropped) {
  useRealSockets();
  ASSERT_TRUE(connect());
  const NetAddress from = client->connection->address;
  const uint32_t id = serverNode()->nodeUID;
  int32_t sequence = 0;
  const double start = now();
  while (server->connections.countChildren() == 1 && now() - start < 2 * Node::MAX_UNACKED_SECONDS) {
    sendMessage(*server, {1, 2, 3});
    inject(*server, normalDatagram(id, ++sequence, false, 0, 0, {'k'}), from);
    server->service();
    qov->network->EmulatedPacketQueue.deleteChildren();
    advance(0.05);
  }
  EXPECT_EQ(server->connections.countChildren(), 0u);
  EXPECT_NEAR(now() - start, Node::MAX_UNACKED_SECONDS, 0.2);
  EXPECT_EQ(server->disconnects, std::vector<std::string>{"pilot"});
}

TEST_F(NetHostTest, UnackedCountIsBounded) {
  ASSERT_TRUE(connect());
  for (size_t i = 0; i <= Node::MAX_UNACKED; i++) sendMessage(*server, {7});
  qov->network->EmulatedPacketQueue.deleteChildren();
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 0u);
}

TEST_F(NetHostTest, PeersWithoutNamesGetNumberedAnonymousNames) {
  std::vector<std::unique_ptr<RecordingHost>> peers;
  for (int i = 0; i < 4; ++i) {
    peers.push_back(makeHost(false, ""));
    peers.back()->sendConnectRequest(server->connection->address);
  }
  server->service();
  std::vector<std::string> names;
  for (BasicLink* l = server->connections.firstChild; l; l = l->next)
    names.push_back(static_cast<Node*>(l)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Anonymous", "Anonymous-1", "Anonymous-2",
                                             "Anonymous-3"}));
  server->disconnectAll();
}

TEST_F(NetHostTest, MalformedControlDatagramsChangeNothing) {
  ASSERT_TRUE(connect());
  const NetAddress from = client->connection->address;
  inject(*server, {0xFB, 0xFC, 0xFD, 0xFE, 7, 0, 0, 0}, from);
  inject(*server, {0xFB, 0xFC}, from);
  inject(*server, {0xFB, 0xFC, 0xFD, 0xFE, 3, 0}, from);  // notice without the id
  EXPECT_EQ(server->connections.countChildren(), 1u);
  EXPECT_TRUE(server->disconnects.empty());
}

TEST_F(NetHostTest, DisconnectNoticeMustComeFromThePeersAddress) {
  ASSERT_TRUE(connect());
  const uint32_t id = serverNode()->nodeUID;
  const Bytes notice{0xFB, 0xFC, 0xFD, 0xFE, 3, 0, 0, 0, uint8_t(id), uint8_t(id >> 8),
                     uint8_t(id >> 16), uint8_t(id >> 24)};
  inject(*server, notice, NetAddress(0x0A000001, client->connection->address.getPort()));
  EXPECT_EQ(server->connections.countChildren(), 1u);
  inject(*server, notice, NetAddress(0x7F000001, 999));
  EXPECT_EQ(server->connections.countChildren(), 0u);
  EXPECT_EQ(server->disconnects, std::vector<std::string>{"pilot"});
  EXPECT_NE(engine.logText().find("SERVER: New DISCONNECT notify from 127.0.0.1:999"),
            std::string::npos);
}

TEST_F(NetHostTest, NormalDatagramFromANewPortMovesThePeer) {
  ASSERT_TRUE(connect());
  inject(*server, normalDatagram(serverNode()->nodeUID, 1, false, 0, 0, {'h', 'i'}),
         NetAddress(0x7F000001, 4444));
  EXPECT_EQ(serverNode()->address.getPort(), 4444);
  server->service();
  EXPECT_EQ(server->messages, std::vector<Bytes>{Bytes({'h', 'i'})});
  inject(*server, normalDatagram(0x12345678, 2, false, 0, 0, {'x'}), NetAddress(0x7F000001, 4444));
  inject(*server, normalDatagram(serverNode()->nodeUID, 2, false, 0, 0, {'x'}),
         NetAddress(0x0A000001, 4444));
  server->service();
  EXPECT_EQ(server->messages.size(), 1u) << "unknown id or other IPv4: ignored";
}

TEST_F(NetHostTest, OldSequencesAreIgnoredWhole) {
  ASSERT_TRUE(connect());
  const Bytes first = normalDatagram(serverNode()->nodeUID, 1, false, 0, 0, {'a'});
  const NetAddress from = client->connection->address;
  inject(*server, first, from);
  inject(*server, first, from);
  inject(*server, normalDatagram(serverNode()->nodeUID, 1, false, 5, 0, {'b'}), from);
  server->service();
  EXPECT_EQ(server->messages.size(), 1u);
  EXPECT_EQ(serverNode()->ackIn, 0) << "the copy's acknowledgement is not read";
}

TEST_F(NetHostTest, CorruptFragmentIsLoggedAndRepairedThroughAResendRequest) {
  ASSERT_TRUE(connect());
  sendMessage(*server, {1, 1, 1});
  queued().back()->data[queued().back()->length - 1] ^= 0xFF;
  sendMessage(*server, {2, 2});
  step();
  const std::string warning = "WARNING: received corrupt packet contents (from=127.0.0.1:1, sequence=1)";
  EXPECT_NE(engine.logText().find(warning), std::string::npos);
  EXPECT_TRUE(client->messages.empty());
  for (int i = 0; i < 40 && client->messages.size() < 2; ++i) {
    sendMessage(*client, {});
    sendMessage(*server, {});
    step();
  }
  ASSERT_GE(client->messages.size(), 2u);
  EXPECT_EQ(client->messages[0], (Bytes{1, 1, 1}));
  EXPECT_EQ(client->messages[1], (Bytes{2, 2}));
  const std::string log = engine.logText();
  EXPECT_EQ(log.find(warning), log.rfind(warning)) << "logged once";
  EXPECT_GE(server->connection->totals.resends + server->connection->getCurrentStatistics()->resends, 1u);
}

TEST_F(NetHostTest, ResendAnsweredOnlyAfterOnePointOnePings) {
  ASSERT_TRUE(connect());
  sendMessage(*server, {9});
  const Bytes original = bytesOf(queued().back());
  const int32_t seq = serverNode()->sequenceOut;
  qov->network->EmulatedPacketQueue.deleteChildren();
  const double ping = serverNode()->ping;
  const NetAddress from = client->connection->address;
  advance(0.5 * ping);
  inject(*server, normalDatagram(serverNode()->nodeUID, 1, false, 0, seq, {}), from);
  EXPECT_TRUE(queued().empty());
  advance(1.5 * ping);
  inject(*server, normalDatagram(serverNode()->nodeUID, 2, false, 0, seq, {}), from);
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(bytesOf(queued()[0]), original);
  NetStatistics* s = server->connection->getCurrentStatistics();
  EXPECT_EQ(s->resendRequests, 2u);
  EXPECT_EQ(s->resends, 1u);
}

TEST_F(NetHostTest, SilentPeerIsDroppedAfterFiveSeconds) {
  useRealSockets();
  ASSERT_TRUE(connect());
  const double heard = serverNode()->lastHeard;
  advance(heard + 5.0 - now());
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 1u);
  advance(0.01);
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 0u);
  EXPECT_EQ(server->disconnects, std::vector<std::string>{"pilot"});
}

// A full host whose player leaves, by whichever route, gives the place to the next one asking
// at once: the request right after the drop is accepted, not refused as full.
TEST_F(NetHostTest, APlaceFreedByADropIsTakenAtOnce) {
  useRealSockets();
  enum Drop { NOTICE, SILENCE, UNACKNOWLEDGED };
  for (Drop drop : {NOTICE, SILENCE, UNACKNOWLEDGED}) {
    SCOPED_TRACE(drop);
    advance(NetWarnings::WINDOW);  // every refusal shown again, not held back by the rate limit
    server->disconnectAll();
    server->disconnects.clear();
    server->maxConnections = 2;
    auto stay = makeHost(false, "stay"), leaver = makeHost(false, "leaver"), next = makeHost(false, "next");
    for (RecordingHost* peer : {stay.get(), leaver.get(), next.get()}) peer->maxConnections = 1;
    for (RecordingHost* peer : {stay.get(), leaver.get()}) {
      peer->sendConnectRequest(server->connection->address);
      server->service();
      peer->service();
    }
    ASSERT_TRUE(server->isFull());
    next->sendConnectRequest(server->connection->address);
    server->service();
    next->service();
    ASSERT_EQ(next->failures, std::vector<std::string>{"Server is full."});
    next->failures.clear();

    Node* leaving = server->findConnection(leaver->connection->address);
    ASSERT_NE(leaving, nullptr);
    if (drop == NOTICE) {
      leaver.reset();  // its notices go out as it closes
      server->service();
    } else if (drop == SILENCE) {
      for (int i = 0; i < 200 && server->connections.countChildren() == 2; i++) {
        sendMessage(*stay, {1});
        server->service();
        advance(0.05);
      }
    } else {
      for (size_t i = 0; i <= Node::MAX_UNACKED; i++) {
        Packet m(Packet::MODE_SKIP1, 16);
        writeBytes(m, {7});
        server->sendReliable(m, leaving);
      }
      qov->network->EmulatedPacketQueue.deleteChildren();
      server->service();
    }
    ASSERT_EQ(server->disconnects, std::vector<std::string>{"leaver"});
    ASSERT_FALSE(server->isFull());
    next->sendConnectRequest(server->connection->address);
    server->service();
    next->service();
    EXPECT_TRUE(next->failures.empty()) << next->failures.front();
    EXPECT_EQ(next->connections.countChildren(), 1u);
    EXPECT_EQ(server->connections.countChildren(), 2u);
    EXPECT_NE(server->findConnection(stay->connection->address), nullptr) << "the one who stayed is kept";
  }
}

// A LAN request goes to several broadcast addresses, so its copies may reach the host from more
// than one of the joiner's addresses (same port). The joiner gets one place: a copy after the
// first is neither given a second place nor refused, even when the first copy took the last one.
TEST_F(NetHostTest, ARequestArrivingThroughTwoAddressesTakesOnePlace) {
  for (int places : {1, 4}) {
    SCOPED_TRACE(places);
    server->disconnectAll();
    server->connects.clear();
    qov->network->EmulatedPacketQueue.deleteChildren();
    server->maxConnections = places;
    auto joiner = makeHost(false, "pilot");
    joiner->maxConnections = 1;
    joiner->sendConnectRequest(server->connection->address);
    const Bytes request = bytesOf(queued().back());
    server->service();
    inject(*server, request, NetAddress(0x0A000005, joiner->connection->address.getPort()));
    EXPECT_EQ(server->connections.countChildren(), 1u);
    EXPECT_EQ(server->connects.size(), 1u);
    const Bytes refusalHead{0xFB, 0xFC, 0xFD, 0xFE, NetHost::CONTROL_REFUSED, 0, 0, 0};
    for (const Bytes& datagram : queuedBytes())
      EXPECT_NE(Bytes(datagram.begin(), datagram.begin() + std::min<size_t>(8, datagram.size())), refusalHead)
          << "no copy is refused";
    joiner->service();
    EXPECT_EQ(joiner->connections.countChildren(), 1u);
    EXPECT_TRUE(joiner->failures.empty());
  }
}

// A second place that a host gave to a copy of a joiner's request (one that arrived after the
// joiner was heard from) is given back by the joiner at once, not held until it times out.
TEST_F(NetHostTest, AJoinerGivesBackASecondPlaceAtOnce) {
  ASSERT_TRUE(connect());
  const NetAddress otherPort(client->connection->address.getIP(), client->connection->address.getPort() + 100);
  client->sendConnectRequest(server->connection->address);
  const Bytes request = bytesOf(queued().back());
  qov->network->EmulatedPacketQueue.deleteChildren();
  sendMessage(*client, {1});
  server->service();  // the joiner is heard from
  inject(*server, request, otherPort);
  ASSERT_EQ(server->connections.countChildren(), 2u);
  Bytes secondAccept;
  for (EmulatedPacket* datagram : queued())
    if (datagram->destination == otherPort) secondAccept = bytesOf(datagram);
  ASSERT_FALSE(secondAccept.empty());
  qov->network->EmulatedPacketQueue.deleteChildren();

  const uint32_t ownUID = client->hostUID;
  inject(*client, secondAccept, server->connection->address);
  EXPECT_EQ(client->hostUID, ownUID) << "the joiner keeps its own place";
  EXPECT_EQ(client->connections.countChildren(), 1u);
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 1u) << "the second place is free again";
  EXPECT_NE(server->findConnection(client->connection->address), nullptr) << "the joiner's own place stands";

  // A flood of such accepts: one notice each, no larger than the accept, and a bounded log.
  qov->network->EmulatedPacketQueue.deleteChildren();
  auto logLines = [&] { const std::string log = engine.logText(); return std::count(log.begin(), log.end(), '\n'); };
  const auto linesBefore = logLines();
  for (int i = 0; i < 200; i++) inject(*client, secondAccept, server->connection->address);
  ASSERT_EQ(queued().size(), 200u);
  for (EmulatedPacket* notice : queued()) EXPECT_LT(notice->length, secondAccept.size());
  EXPECT_LE(logLines(), linesBefore + 2 * NetWarnings::LINES_PER_SOURCE + 2);
  qov->network->EmulatedPacketQueue.deleteChildren();

  // The host answering a repeated request with the joiner's own place is no second place.
  client->sendConnectRequest(server->connection->address);
  server->service();
  client->service();
  server->service();
  EXPECT_EQ(server->connections.countChildren(), 1u);
  EXPECT_EQ(client->connections.countChildren(), 1u);
}

TEST_F(NetHostTest, DisconnectAllNotifiesEveryPeer) {
  std::vector<std::unique_ptr<RecordingHost>> peers;
  for (int i = 0; i < 3; ++i) {
    peers.push_back(makeHost(false, "p"));
    peers.back()->maxConnections = 1;
    peers.back()->sendConnectRequest(server->connection->address);
  }
  server->service();
  for (auto& p : peers) p->service();
  ASSERT_EQ(server->connections.countChildren(), 3u);
  server->disconnectAll();
  EXPECT_EQ(server->disconnects.size(), 3u);
  for (auto& p : peers) {
    p->service();
    EXPECT_EQ(p->connections.countChildren(), 0u);
    EXPECT_EQ(p->disconnects, std::vector<std::string>{"ServerPlayer"});
  }
  peers[0]->sendConnectRequest(server->connection->address);
  server->service();
  peers[0]->service();
  server.reset();  // destruction notifies too
  peers[0]->service();
  EXPECT_EQ(peers[0]->disconnects.size(), 2u);
}

TEST_F(NetHostTest, PlaybackCountsOneConnection) {
  NetHost host("QZ5", 3.72, "me", NetHost::GAME_TYPE_PLAYBACK, false);
  host.maxConnections = 1;
  EXPECT_EQ(host.getConnectionCount(), 1);
  EXPECT_TRUE(host.isFull());
}

}  // namespace

namespace {

Bytes refusalDatagram(const std::string& reason) {
  Packet p(Packet::MODE_SKIP1, 1024);
  uint32_t magic = NetHost::CONTROL_MAGIC, command = NetHost::CONTROL_REFUSED;
  p.doRawDWORD(magic);
  p.doRawDWORD(command);
  std::string text = reason;
  p.doUString(text);
  return contentOf(p);
}

// A refusal ends a join, so it is believed only from the peer asked (any host on its port when
// the request was broadcast), only while no connection exists, and never by a server; what is
// believed is shown under the warnings' rate limit.
TEST_F(NetHostTest, RefusalsAreBelievedOnlyFromThePeerAskedAndAreRateLimited) {
  const NetAddress asked = server->connection->address;
  const uint16_t port = asked.getPort();
  struct Case {
    const char* what;
    NetAddress target;  // where the client's request went
    NetAddress sender;
    bool bToServer;
    bool believed;
  } cases[] = {
      {"the peer asked", asked, asked, false, true},
      {"another port of its machine", asked, NetAddress(asked.getIP(), uint16_t(port + 1)), false, false},
      {"another machine on its port", asked, NetAddress(0x0A000009, port), false, false},
      {"anyone, to a server", asked, asked, true, false},
      {"a host answering a broadcast", NetAddress(NetAddress::BROADCAST_IP, port), NetAddress(0x0A000009, port), false, true},
      {"another port, after a broadcast", NetAddress(NetAddress::BROADCAST_IP, port), NetAddress(0x0A000009, 9), false, false},
  };
  for (const Case& c : cases) {
    auto peer = makeHost(false, "peer");
    peer->maxConnections = 1;
    peer->sendConnectRequest(c.target);
    qov->network->EmulatedPacketQueue.deleteChildren();  // the request itself plays no part
    server->failures.clear();
    inject(c.bToServer ? *server : *peer, refusalDatagram("Server is full."), c.sender);
    const auto& failures = c.bToServer ? server->failures : peer->failures;
    EXPECT_EQ(failures.size(), c.believed ? 1u : 0u) << c.what;
  }

  // Once connected, not even the peer asked can refuse; a flood from it before shows a bounded
  // number of lines and says how many were held back.
  ASSERT_TRUE(connect());
  inject(*client, refusalDatagram("late"), asked);
  EXPECT_TRUE(client->failures.empty());
  auto flooded = makeHost(false, "flooded");
  flooded->sendConnectRequest(asked);
  advance(NetWarnings::WINDOW + 1.0);  // a fresh window: the handshake above was logged too
  for (int i = 0; i < 20000; i++) inject(*flooded, refusalDatagram("Server is full."), asked);
  EXPECT_EQ(flooded->failures.size(), static_cast<size_t>(NetWarnings::LINES_PER_SOURCE));
  advance(NetWarnings::WINDOW + 1.0);
  inject(*flooded, refusalDatagram("Server is full."), asked);
  EXPECT_EQ(flooded->failures.size(), static_cast<size_t>(NetWarnings::LINES_PER_SOURCE) + 1);
  EXPECT_NE(engine.logText().find("more warnings about received data were not logged"), std::string::npos);
}

// An accept from anyone but the peer asked is not a connection.
TEST_F(NetHostTest, AnAcceptFromAStrangerConnectsNothing) {
  client->sendConnectRequest(server->connection->address);
  server->service();
  ASSERT_EQ(queued().size(), 1u);
  const Bytes accept = queuedBytes().front();
  qov->network->EmulatedPacketQueue.deleteChildren();
  inject(*client, accept, NetAddress(0x0A000009, server->connection->address.getPort()));
  EXPECT_EQ(client->connections.countChildren(), 0u);
  inject(*client, accept, server->connection->address);
  EXPECT_EQ(client->connections.countChildren(), 1u);
}

// The last update and the disconnect notice can leave the host together: the update is taken
// before the peer goes. A host marks what it has sent and learns when every peer has it.
TEST_F(NetHostTest, TheLastUpdateBeforeADisconnectIsTakenAndItsAcknowledgementSeen) {
  ASSERT_TRUE(connect());
  sendMessage(*server, {'e', 'n', 'd'});
  server->markSent();
  EXPECT_FALSE(server->isSentMarkAcknowledged());
  client->service();
  sendMessage(*client, {});
  server->service();
  EXPECT_TRUE(server->isSentMarkAcknowledged());

  sendMessage(*server, {'l', 'a', 's', 't'});
  server->disconnectAll();
  client->service();
  EXPECT_EQ(client->messages, (std::vector<Bytes>{{'e', 'n', 'd'}, {'l', 'a', 's', 't'}}));
  EXPECT_EQ(client->disconnects, std::vector<std::string>{"ServerPlayer"});
}

}  // namespace

// A player who rejoins before the host has dropped the old session is told apart by a number
// only while that session lasts: when it goes (silent past the time-out), the rejoined peer gets
// its own name back and the host is told. Names taken by players still there stay taken.
TEST_F(NetHostTest, RejoinGetsItsOwnNameBackOnceTheOldSessionIsGone) {
  useRealSockets();
  std::vector<std::unique_ptr<RecordingHost>> peers;
  auto join = [&](const std::string& name) {
    peers.push_back(makeHost(false, name));
    RecordingHost& peer = *peers.back();
    peer.maxConnections = 1;
    peer.timeout = 1000.0;  // the host sends nothing here; only the host's view of silence counts
    for (int i = 0; i < 5 && peer.connections.countChildren() == 0; ++i) {
      peer.sendConnectRequest(server->connection->address);
      server->service();
      peer.service();
    }
    return peer.connections.countChildren() == 1;
  };
  auto names = [&] {
    std::vector<std::string> listed;
    for (BasicLink* l = server->connections.firstChild; l; l = l->next) listed.push_back(static_cast<Node*>(l)->name);
    return listed;
  };
  // Kate, Ada, then Kate's new session and another Kate.
  for (const char* name : {"Kate", "Ada", "Kate", "Kate"}) ASSERT_TRUE(join(name)) << name;
  ASSERT_EQ(names(), (std::vector<std::string>{"Kate", "Ada", "Kate-1", "Kate-2"}));

  // Kate's old session falls silent; the others keep talking until the host drops it.
  const double start = now();
  while (server->connections.countChildren() == 4 && now() - start < 3 * server->timeout) {
    advance(0.25);
    for (size_t i = 1; i < peers.size(); ++i) sendMessage(*peers[i], {1});
    for (size_t i = 1; i < peers.size(); ++i) peers[i]->service();
    server->service();
  }
  EXPECT_EQ(server->disconnects, std::vector<std::string>{"Kate"});
  EXPECT_EQ(names(), (std::vector<std::string>{"Ada", "Kate", "Kate-2"}));
  EXPECT_EQ(server->renames, std::vector<std::string>{"Kate"}) << "one name given back, in list order";

  // Ada leaves: nobody asked for her name, nothing changes. A new Kate finds the name taken.
  server->removeConnection(static_cast<Node*>(server->connections.firstChild), true);
  EXPECT_EQ(server->renames.size(), 1u);
  ASSERT_TRUE(join("Kate"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Kate", "Kate-2", "Kate-1"}));
  server->disconnectAll();
}
