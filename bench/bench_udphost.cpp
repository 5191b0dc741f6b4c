// Sends 10,000 messages of 200 bytes from a client host to a server host over loopback UDP,
// and, as the baseline, the same datagrams with plain sendto/recvfrom through the socket layer.
// Both run in batches of 100 datagrams, receiving each batch before the next is sent.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "net/NetConnection.h"
#include "net/NetHost.h"
#include "net/Node.h"
#include "net/QovNetwork.h"
#include "platform/socket/WinSock.h"

namespace {

// Measures what the host layer costs over bare sockets, with both ends in one thread. runHost
// connects two hosts, sends the messages and hands back the bytes of one datagram it produced;
// runPlain then sends those bytes through two plain sockets, so it must run second. Both return
// elapsed seconds, or a negative value if a batch does not arrive within the polling limit. main
// divides the two times, so a result above 1 means the host is slower.
constexpr int MESSAGES = 10000;
constexpr int MESSAGE_SIZE = 200;
constexpr int BATCH = 100;
constexpr int MAX_POLLS = 1000000;

// The server side's received count tells runHost when a batch has fully arrived.
class CountingHost : public NetHost {
public:
  explicit CountingHost(bool server) : NetHost("QZ5", 3.72, "bench", 0, server) {
    maxConnections = server ? 4 : 1;
    // Port 0 lets the system pick a free port, so the two hosts do not compete for a fixed one.
    connection = new NetConnection(NetAddress(0x7F000001, 0));
    bOwnsConnection = true;
  }
  void processPacket(Packet* message) override {
    ++received;
    bytes += message->getSize();
  }
  long received = 0;
  long bytes = 0;
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool connect(CountingHost& server, CountingHost& client) {
  client.sendConnectRequest(server.connection->address);
  // Both hosts are serviced in turn because one thread plays both sides of the handshake. The
  // limit turns a handshake that never completes into a failure instead of a hang.
  for (int i = 0; i < MAX_POLLS && client.connections.countChildren() == 0; ++i) {
    server.service();
    client.service();
  }
  return client.connections.countChildren() == 1;
}

// Host road: returns seconds, or a negative value when messages went missing.
double runHost(std::vector<uint8_t>& datagramBytes) {
  CountingHost server(true), client(false);
  if (!connect(server, client)) {
    std::printf("no connection\n");
    return -1.0;
  }
  Node* toServer = static_cast<Node*>(client.connections.firstChild);
  Node* toClient = static_cast<Node*>(server.connections.firstChild);
  Packet message(Packet::MODE_SKIP1, MESSAGE_SIZE);
  std::vector<uint8_t> payload(MESSAGE_SIZE, 0x5A);
  message.doBytes(payload.data(), MESSAGE_SIZE);
  Packet empty(Packet::MODE_SKIP1, 16);
  const auto start = std::chrono::steady_clock::now();
  for (int sent = 0; sent < MESSAGES;) {
    // The same packet is sent each time, so the cost of building the payload stays out of the
    // timing.
    for (int k = 0; k < BATCH; ++k, ++sent) client.sendReliable(message, toServer);
    if (datagramBytes.empty()) {
      // The datagram is copied before the server is first serviced after the batch, while it still
      // waits unacknowledged in the queue. This happens in the first batch only.
      const Packet& first = *toServer->outQunacked.back();
      datagramBytes.assign(first.getBuffer(), first.getBuffer() + first.getSize());
    }
    // Both counts are running totals: after the second batch, the loop waits for 200.
    for (int i = 0; i < MAX_POLLS && server.received < sent; ++i) server.service();
    if (server.received < sent) {
      std::printf("received %ld of %d\n", server.received, sent);
      return -1.0;
    }
    server.sendReliable(empty, toClient);  // acknowledges the batch
    client.service();
  }
  return seconds(start);
}

// Plain road: the same datagram bytes through sendto/recvfrom.
double runPlain(const std::vector<uint8_t>& datagram) {
  using namespace winsock;
  NetConnection receiver(NetAddress(0x7F000001, 0)), sender(NetAddress(0x7F000001, 0));
  std::vector<char> buffer(NetConnection::RECEIVE_BUFFER_SIZE);
  const auto start = std::chrono::steady_clock::now();
  long received = 0;
  for (int sent = 0; sent < MESSAGES;) {
    for (int k = 0; k < BATCH; ++k, ++sent)
      sendto(sender.wsaSocket, reinterpret_cast<const char*>(datagram.data()),
             static_cast<int>(datagram.size()), 0, receiver.address.getSockAddr(),
             NetAddress::SOCKADDR_SIZE);
    for (int i = 0; i < MAX_POLLS && received < sent; ++i) {
      NetAddress from;
      // recvfrom overwrites the length with the sender's address size, so it is set again for each
      // call.
      int fromLength = NetAddress::SOCKADDR_SIZE;
      if (recvfrom(receiver.wsaSocket, buffer.data(), static_cast<int>(buffer.size()), 0,
                   from.getSockAddr(), &fromLength) > 0)
        ++received;
    }
    // Send results are not examined; a datagram that was not sent shows up here as a shortfall.
    if (received < sent) return -1.0;
  }
  return seconds(start);
}

}  // namespace

int main() {
  Qov engine(Qov::Bare{});
  qov->network = new QovNetwork();
  qov->network->bEmulateLocalhost = false;
  qov->timeKeeper = new TimeKeeper();
  std::vector<uint8_t> datagram;
  const double hostTime = runHost(datagram);
  // An empty datagram must stop the run: runPlain counts only receives above zero bytes, so it
  // would poll to its limit.
  if (hostTime < 0 || datagram.empty()) {
    std::printf("host road lost messages\n");
    return 1;
  }
  const double plainTime = runPlain(datagram);
  if (plainTime < 0) {
    std::printf("plain road lost datagrams\n");
    return 1;
  }
  std::printf("datagram size: %zu bytes\n", datagram.size());
  std::printf("host:  %.0f messages/s\n", MESSAGES / hostTime);
  std::printf("plain: %.0f datagrams/s\n", MESSAGES / plainTime);
  std::printf("result: udphost.ratio = %.3f\n", hostTime / plainTime);
  // The hosts were locals of runHost and are gone by now. The pointers are nulled so that nothing
  // later, including the engine's destructor, meets a freed object.
  delete qov->timeKeeper;
  qov->timeKeeper = nullptr;
  delete qov->network;
  qov->network = nullptr;
  return 0;
}
