// A joiner whose host sits behind a home router: the router may send the host's datagrams from
// another public port than the one the master server announced. While still connecting, the
// client moves its requests to the port the host's probes and replies come from, and nothing
// else moves them.
#include <gtest/gtest.h>

#include <functional>

#include "support/HostPair.h"

namespace {

constexpr uint32_t kHostIp = 0x0A000001;  // 10.0.0.1, the host's public address
constexpr uint16_t kAnnounced = 7000;
constexpr uint16_t kRemapped = 7001;

Bytes controlDatagram(uint32_t command, const std::function<void(Packet&)>& body = {}) {
  Packet p(Packet::MODE_SKIP1, 256);
  uint32_t magic = NetHost::CONTROL_MAGIC;
  p.doRawDWORD(magic);
  p.doRawDWORD(command);
  if (body) body(p);
  return contentOf(p);
}

Bytes acceptDatagram() {
  return controlDatagram(NetHost::CONTROL_ACCEPTED, [](Packet& p) {
    std::string game = "QZ5";
    double version = 3.72;
    uint32_t serverUID = 0x5E5E0001, assignedUID = 0x00C0FFEE;
    p.doUString(game);
    p.doDouble32(version);
    p.doRawDWORD(serverUID);
    p.doRawDWORD(assignedUID);
  });
}

Bytes refusalDatagram() {
  return controlDatagram(NetHost::CONTROL_REFUSED, [](Packet& p) {
    std::string reason = "Server is full.";
    p.doUString(reason);
  });
}

const Bytes kProbe = {0xFB, 0xFC, 0xFD, 0xFE};

class ConnectTargetTest : public HostPairFixture {};

// What a connecting client makes of one datagram: where its requests go next, whether it heard
// its host, and that a datagram that moves the requests neither connects nor refuses.
TEST_F(ConnectTargetTest, OnlyTheHostsOwnProbesAndRepliesMoveTheRequests) {
  const NetAddress announced(kHostIp, kAnnounced), remapped(kHostIp, kRemapped);
  const Bytes request = controlDatagram(NetHost::CONTROL_CONNECT, [](Packet& p) {
    std::string game = "QZ5", name = "x";
    double version = 3.72;
    p.doUString(game);
    p.doDouble32(version);
    p.doUString(name);
  });
  const Bytes notice = controlDatagram(NetHost::CONTROL_DISCONNECT, [](Packet& p) {
    uint32_t id = 0x5E5E0001;
    p.doRawDWORD(id);
  });
  const Bytes normal = {0x01, 0x00, 0x5E, 0x5E, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const struct Case {
    const char* what;
    Bytes datagram;
    NetAddress sender;
    NetAddress target;  // where the next request goes
    bool bHeard;
  } cases[] = {
      {"a probe from the announced port", kProbe, announced, announced, true},
      {"a probe from another port of the host", kProbe, remapped, remapped, true},
      {"an accept from another port of the host", acceptDatagram(), remapped, remapped, true},
      {"a refusal from another port of the host", refusalDatagram(), remapped, remapped, true},
      {"a probe from another address", kProbe, NetAddress(0x0A000002, kRemapped), announced, false},
      {"an accept from another address", acceptDatagram(), NetAddress(0x0A000002, kAnnounced), announced, false},
      {"a connect request from another port of the host", request, remapped, announced, false},
      {"a disconnect notice from another port of the host", notice, remapped, announced, false},
      {"a normal datagram from another port of the host", normal, remapped, announced, false},
      {"a cut control datagram from another port of the host", {0xFB, 0xFC, 0xFD, 0xFE, 1, 0}, remapped, announced,
       false},
  };
  for (const Case& c : cases) {
    auto joiner = makeHost(false, "joiner");
    joiner->maxConnections = 1;
    joiner->sendConnectRequest(announced);
    inject(*joiner, c.datagram, c.sender);
    EXPECT_EQ(joiner->connectTarget, c.target) << c.what;
    EXPECT_EQ(joiner->bTargetHeard, c.bHeard) << c.what;
    EXPECT_EQ(joiner->connections.countChildren(), 0u) << c.what << ": a moved request connects nothing yet";
    EXPECT_TRUE(joiner->failures.empty()) << c.what;
  }
  // After a move, a refusal from the port moved to is believed: it is now the peer asked.
  auto joiner = makeHost(false, "joiner");
  joiner->maxConnections = 1;
  joiner->sendConnectRequest(announced);
  inject(*joiner, kProbe, remapped);
  inject(*joiner, refusalDatagram(), remapped);
  EXPECT_EQ(joiner->failures, std::vector<std::string>{"Server is full."});
}

// Nothing moves the requests of a server, of a client asking by broadcast, or of a client that
// is connected.
TEST_F(ConnectTargetTest, ServersBroadcastsAndConnectedClientsStayPut) {
  inject(*server, kProbe, NetAddress(kHostIp, kRemapped));
  EXPECT_EQ(server->connectTarget, NetAddress());

  auto searcher = makeHost(false, "searcher");
  const NetAddress broadcast(NetAddress::BROADCAST_IP, kAnnounced);
  searcher->sendConnectRequest(broadcast);
  inject(*searcher, kProbe, NetAddress(kHostIp, kRemapped));
  EXPECT_EQ(searcher->connectTarget, broadcast);

  ASSERT_TRUE(connect());
  const NetAddress host = server->connection->address;
  inject(*client, kProbe, NetAddress(host.getIP(), uint16_t(host.getPort() + 1)));
  inject(*client, acceptDatagram(), NetAddress(host.getIP(), uint16_t(host.getPort() + 2)));
  EXPECT_EQ(client->connectTarget, host);
  ASSERT_EQ(client->connections.countChildren(), 1u);
  EXPECT_EQ(clientNode()->address, host);
}

// The whole join: the announced port leads nowhere (the router's old mapping), the host's probe
// comes from its real port, the next request goes there and is accepted.
TEST_F(ConnectTargetTest, AJoinerFollowsTheHostsProbeAndConnects) {
  const NetAddress host = server->connection->address;
  const NetAddress announced(host.getIP(), uint16_t(host.getPort() + 100));
  client->sendConnectRequest(announced);
  step();
  EXPECT_EQ(server->connections.countChildren(), 0u);
  Packet probe(Packet::MODE_SKIP1);
  Bytes magic = kProbe;
  probe.doBytes(magic.data(), 4);
  server->connection->sendRaw(&probe, client->connection->address);
  step();
  ASSERT_EQ(client->connectTarget, host);
  EXPECT_NE(engine.logText().find(announced.toString() + " answers from " + host.toString() + "; asking there."),
            std::string::npos);
  client->sendConnectRequest(client->connectTarget);
  step();
  step();
  ASSERT_EQ(client->connections.countChildren(), 1u);
  EXPECT_EQ(clientNode()->address, host);
  EXPECT_EQ(server->connections.countChildren(), 1u);
}

}  // namespace
