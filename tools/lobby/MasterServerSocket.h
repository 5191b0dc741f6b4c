#pragma once
// The master server's UDP socket. Bound to 0.0.0.0 on a machine with several addresses, a
// reply must leave from the address its request was sent to: a home router passes, and the
// game takes, only replies from the address that was asked, and the route alone may pick
// another. So each datagram's destination is read (IP_PKTINFO) and each reply names its source.
//
// A reply the socket cannot take now (its send buffer is full) waits in a queue, in order, and
// goes out when the socket is writable again (`receive` watches for that while replies wait).
// The queue holds at most QUEUE_LIMIT replies and QUEUE_BYTES bytes; when a new reply does not
// fit, the oldest are dropped (their players have asked again by then). A reply the system
// refuses (no route, ...) is not tried again. Both are counted (`takeCounts`) and logged.
#include "LobbyLog.h"
#include "MasterServer.h"
#include "net/NetAddress.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct msghdr;

class MasterServerSocket {
public:
  struct Received {
    NetAddress from;
    uint32_t to = 0;  // the address it was sent to, host byte order
    size_t length = 0;
  };
  // What became of the replies since the last takeCounts.
  struct Counts {
    uint64_t sent = 0;     // taken by the socket, at once or after waiting
    uint64_t waited = 0;   // queued while the socket's buffer was full
    uint64_t dropped = 0;  // dropped from a full queue (the oldest)
    uint64_t failed = 0;   // refused by the system
    size_t waiting = 0;    // in the queue now
    // The summary line: "udp: summary: ...".
    std::string summary() const;
  };
  static constexpr size_t QUEUE_LIMIT = 1024;
  static constexpr size_t QUEUE_BYTES = 256 * 1024;
  // How a datagram is handed to the system: sendmsg, or a stand-in for tests.
  using SendCall = ssize_t (*)(int fd, const msghdr* message, int flags);

  explicit MasterServerSocket(LobbyLog& log);
  MasterServerSocket(LobbyLog& log, SendCall sendCall);
  ~MasterServerSocket();
  MasterServerSocket(const MasterServerSocket&) = delete;
  MasterServerSocket& operator=(const MasterServerSocket&) = delete;

  // Binds `address` (dotted IPv4) and `port` (0: any free port); false with the step that
  // failed and why, the socket closed.
  bool open(const std::string& address, int port, std::string& error);
  bool isOpen() const { return fd >= 0; }
  uint16_t port() const { return boundPort; }
  // The next datagram within `milliseconds` into `buffer`; false when none came. Waiting
  // replies go out meanwhile as the socket takes them.
  bool receive(uint8_t* buffer, size_t size, Received& received, int milliseconds);
  // Sends now, or queues when the socket cannot take it yet.
  void send(const MasterServer::Outgoing& outgoing);
  Counts takeCounts();

private:
  enum class Sent { TAKEN, WAIT, FAILED };
  Sent sendNow(const MasterServer::Outgoing& outgoing);
  void flush();
  void wait(const MasterServer::Outgoing& outgoing);
  void close();

  LobbyLog& log;
  SendCall sendCall;
  int fd = -1;
  uint16_t boundPort = 0;
  std::deque<MasterServer::Outgoing> queue;
  size_t queuedBytes = 0;
  Counts counted;
};
