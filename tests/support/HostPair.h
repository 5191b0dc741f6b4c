#pragma once
// A server and a client host, each on its own emulated endpoint, and helpers that drive them
// one network step at a time on the hand-moved engine clock.
#include <memory>

#include "support/TransportFixture.h"

class HostPairFixture : public TransportFixture {
protected:
  void SetUp() override {
    TransportFixture::SetUp();
    useEnglish();
    openPair();
  }
  void openPair() {
    server = makeHost(true, "host");
    server->maxConnections = 4;
    server->hostUID = 0x5E5E0001;
    client = makeHost(false, "pilot");
    client->maxConnections = 1;
  }
  // The pair again, and the hosts made from now on, on real UDP sockets of 127.0.0.1: peers
  // outside this process, which silence can drop.
  void useRealSockets() {
    client.reset();
    server.reset();
    qov->network->bEmulateLocalhost = false;
    openPair();
  }
  void TearDown() override {
    client.reset();
    server.reset();
    TransportFixture::TearDown();
  }
  std::unique_ptr<RecordingHost> makeHost(bool isServer, const std::string& player,
                                          double version = 3.72, const std::string& game = "QZ5") {
    auto host = std::make_unique<RecordingHost>(isServer, player, version, game);
    host->connection = new NetConnection(NetAddress("localhost", 0));
    host->bOwnsConnection = true;
    return host;
  }
  void step(double dt = 0.05) {
    server->service();
    client->service();
    advance(dt);
  }
  // Hands a datagram to a host as if received from `from`.
  static void inject(NetHost& host, const Bytes& b, NetAddress from) {
    std::unique_ptr<Packet> p(readerOf(b));
    p->address = from;
    host.serviceInPacket(p.get());
  }
  // Connects the client; true when both sides list each other.
  bool connect() {
    for (int i = 0; i < 5 && client->connections.countChildren() == 0; ++i) {
      client->sendConnectRequest(server->connection->address);
      step();
      step();
    }
    return client->connections.countChildren() == 1 && server->connections.countChildren() == 1;
  }
  Node* serverNode() { return static_cast<Node*>(server->connections.firstChild); }
  Node* clientNode() { return static_cast<Node*>(client->connections.firstChild); }
  // Sends `b` as one reliable message from `from` to its first peer.
  static void sendMessage(NetHost& from, const Bytes& b) {
    Packet m(Packet::MODE_SKIP1, static_cast<int>(b.size()) + 16);
    writeBytes(m, b);
    from.sendReliable(m, static_cast<Node*>(from.connections.firstChild));
  }

  std::unique_ptr<RecordingHost> server, client;
};
