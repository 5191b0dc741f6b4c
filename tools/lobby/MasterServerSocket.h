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
//
// Datagrams are read in batches of at most BATCH a call, into buffers of the socket's own. The
// receive buffer is asked for RECEIVE_BUFFER bytes (beyond net.core.rmem_max where the process
// may); what the kernel still drops when it is full is counted from the drop counter that comes
// with each datagram (SO_RXQ_OVFL) and given in the summary.
#include "LobbyLog.h"
#include "MasterServer.h"
#include "net/NetAddress.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <array>
#include <deque>
#include <string>

struct msghdr;

class MasterServerSocket {
public:
  struct Received {
    NetAddress from;
    uint32_t to = 0;  // the address it was sent to, host byte order
    const uint8_t* bytes = nullptr;  // valid until the next receive
    size_t length = 0;
  };
  // What became of the replies since the last takeCounts.
  struct Counts {
    uint64_t sent = 0;     // taken by the socket, at once or after waiting
    uint64_t waited = 0;   // queued while the socket's buffer was full
    uint64_t dropped = 0;  // dropped from a full queue (the oldest)
    uint64_t failed = 0;   // refused by the system
    size_t waiting = 0;    // in the queue now
    uint64_t received = 0;        // datagrams read
    uint64_t droppedByKernel = 0;  // datagrams the kernel dropped for want of room in the receive buffer
    bool bKernelDropsKnown = true;
    // The summary line: "udp: summary: ...".
    std::string summary() const;
  };
  static constexpr size_t QUEUE_LIMIT = 1024;
  static constexpr size_t QUEUE_BYTES = 256 * 1024;
  static constexpr int RECEIVE_BUFFER = 4 << 20;
  static constexpr size_t BATCH = 64;
  static constexpr size_t DATAGRAM_LIMIT = 2048;  // bytes kept of each datagram
  // How a datagram is handed to the system: sendmsg, or a stand-in for tests.
  using SendCall = ssize_t (*)(int fd, const msghdr* message, int flags);

  explicit MasterServerSocket(LobbyLog& log);
  MasterServerSocket(LobbyLog& log, SendCall sendCall);
  ~MasterServerSocket();
  MasterServerSocket(const MasterServerSocket&) = delete;
  MasterServerSocket& operator=(const MasterServerSocket&) = delete;

  // Binds `address` (dotted IPv4) and `port` (0: any free port) with a receive buffer of
  // `receiveBuffer` bytes asked for; false with the step that failed and why, the socket closed.
  bool open(const std::string& address, int port, std::string& error, int receiveBuffer = RECEIVE_BUFFER);
  bool isOpen() const { return fd >= 0; }
  uint16_t port() const { return boundPort; }
  // The receive buffer granted, in bytes as asked for (the kernel reports twice that: its
  // bookkeeping is charged to the buffer too).
  int receiveBuffer() const;
  // Why the kernel's drops cannot be counted (an errno), or 0 when they are.
  int dropCounterError() const { return dropCounterErrno; }
  // Waits up to `milliseconds` for datagrams and reads those that have come, at most BATCH:
  // how many (see datagram()). Waiting replies go out meanwhile as the socket takes them.
  size_t receive(int milliseconds);
  const Received& datagram(size_t index) const { return received[index]; }
  // Sends now, or queues when the socket cannot take it yet.
  void send(const MasterServer::Outgoing& outgoing);
  Counts takeCounts();

private:
  enum class Sent { TAKEN, WAIT, FAILED };
  Sent sendNow(const MasterServer::Outgoing& outgoing);
  void flush();
  void wait(const MasterServer::Outgoing& outgoing);
  void close();
  void countKernelDrops();
  void readControl(msghdr& message, Received& into);

  LobbyLog& log;
  SendCall sendCall;
  int fd = -1;
  uint16_t boundPort = 0;
  std::deque<MasterServer::Outgoing> queue;
  size_t queuedBytes = 0;
  Counts counted;
  // The kernel's drop counter as the latest datagram gave it, and at the last takeCounts.
  uint32_t kernelDrops = 0, kernelDropsTaken = 0;
  int dropCounterErrno = 0;
  std::array<Received, BATCH> received;
  std::array<std::array<uint8_t, DATAGRAM_LIMIT>, BATCH> buffers;
  struct alignas(alignof(std::max_align_t)) Control {
    char bytes[64];  // IP_PKTINFO and SO_RXQ_OVFL
  };
  std::array<Control, BATCH> controls;
};
