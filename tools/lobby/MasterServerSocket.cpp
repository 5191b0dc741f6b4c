// The game's headers first: the socket headers below define macros that its names share.
#include "MasterServerSocket.h"

#include "engine/StringHelpers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

MasterServerSocket::MasterServerSocket(LobbyLog& log) : MasterServerSocket(log, &::sendmsg) {}

// `sendCall` must behave like sendmsg, returning a negative value and setting errno on failure,
// because sendNow reads both to choose between retrying, queueing and giving up.
MasterServerSocket::MasterServerSocket(LobbyLog& log, SendCall sendCall) : log(log), sendCall(sendCall) {}

MasterServerSocket::~MasterServerSocket() { close(); }

// Both the first step of `open` and its way out after a failure, so it has to work with no
// descriptor held, which an `fd` of -1 marks.
void MasterServerSocket::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  boundPort = 0;
  kernelDrops = kernelDropsTaken = 0;  // a new socket counts from 0
}

bool MasterServerSocket::open(const std::string& address, int port, std::string& error, int receiveBuffer) {
  close();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  // inet_pton gives 0 for malformed text without setting errno, so this failure has its own
  // message instead of going through strerror.
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error = "not an IPv4 address";
    return false;
  }
  // The message is built before close(), since closing the descriptor may overwrite errno.
  const auto fail = [this, &error](const char* step) {
    error = std::string(step) + ": " + std::strerror(errno);
    close();
    return false;
  };
  fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket");
  const int on = 1;
  // Set before bind: from then on datagrams can arrive, and one queued earlier than the option
  // could lack its destination address.
  if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) return fail("setsockopt IP_PKTINFO");
  // Beyond net.core.rmem_max only with CAP_NET_ADMIN; else as far as that allows.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0 &&
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
    return fail("setsockopt SO_RCVBUF");
  // A refusal here does not fail `open`; it is kept in `dropCounterErrno` and changes only what
  // the summary says about the kernel's drops.
  countKernelDrops();
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("bind");
  // With port 0 the system picks the port at bind, so the real number has to be read back.
  socklen_t length = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return fail("getsockname");
  boundPort = ntohs(a.sin_port);
  return true;
}

// Each datagram then carries the socket's count of datagrams dropped so far.
void MasterServerSocket::countKernelDrops() {
  const int on = 1;
  dropCounterErrno = setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on) == 0 ? 0 : errno;
}

int MasterServerSocket::receiveBuffer() const {
  // When the default 4194304 bytes are granted in full the kernel reports 8388608, and half of
  // that is returned. A failed query, as with no socket open, gives 0.
  int bytes = 0;
  socklen_t length = sizeof bytes;
  return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 ? bytes / 2 : 0;
}

size_t MasterServerSocket::receive(int milliseconds) {
  // POLLOUT is asked for only while replies wait. An idle UDP socket is nearly always writable, so
  // asking for it constantly would make poll return at once and the caller's loop spin.
  pollfd p{fd, short(queue.empty() ? POLLIN : POLLIN | POLLOUT), 0};
  if (poll(&p, 1, milliseconds) <= 0) return 0;
  if (p.revents & POLLOUT) flush();
  // A wake-up for writability alone ends here with 0, which the caller sees just as it sees a
  // timeout.
  if (!(p.revents & POLLIN)) return 0;
  iovec data[BATCH];
  mmsghdr messages[BATCH] = {};
  for (size_t i = 0; i < BATCH; ++i) {
    data[i] = {buffers[i].data(), buffers[i].size()};
    msghdr& m = messages[i].msg_hdr;
    // The kernel writes the sender straight into `received[i].from`. Both msg_namelen and
    // msg_controllen are overwritten with the lengths used, so they are set anew for each call.
    m.msg_name = received[i].from.getSockAddr();
    m.msg_namelen = NetAddress::SOCKADDR_SIZE;
    m.msg_iov = &data[i];
    m.msg_iovlen = 1;
    m.msg_control = controls[i].bytes;
    m.msg_controllen = sizeof controls[i].bytes;
  }
  int n = -1;
  // Takes what is already there, up to BATCH, without waiting for the batch to fill. Only an
  // interrupting signal repeats the call.
  do n = recvmmsg(fd, messages, BATCH, MSG_DONTWAIT, nullptr);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    received[size_t(i)].bytes = buffers[size_t(i)].data();
    // A datagram longer than the buffer is cut, so this is at most 2048. That is still above
    // MasterServer::DATAGRAM_LIMIT (512), so an overlong datagram still shows as overlong.
    received[size_t(i)].length = messages[i].msg_len;
    readControl(messages[i].msg_hdr, received[size_t(i)]);
  }
  counted.received += uint64_t(n);
  return size_t(n);
}

void MasterServerSocket::readControl(msghdr& message, Received& into) {
  // The entry is reused from an earlier batch, so an old address must not remain if this datagram
  // brings none.
  into.to = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      into.to = ntohl(info.ipi_spec_dst.s_addr);  // the local address, also for a broadcast
    } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
      std::memcpy(&kernelDrops, CMSG_DATA(c), sizeof kernelDrops);  // counted since the socket was made
    }
}

void MasterServerSocket::send(const MasterServer::Outgoing& outgoing) {
  // Older replies get their chance first. The new one goes straight out only if the queue is then
  // empty, which keeps the order; a reply that the system refuses is not queued.
  if (!queue.empty()) flush();
  if (!queue.empty() || sendNow(outgoing) == Sent::WAIT) wait(outgoing);
}

// Only a full send buffer is waited for. ENOBUFS (a full device queue, rare on Linux) is not:
// the socket would show itself writable at once, and the lobby would spin.
MasterServerSocket::Sent MasterServerSocket::sendNow(const MasterServer::Outgoing& outgoing) {
  iovec data{const_cast<uint8_t*>(outgoing.bytes.data()), outgoing.bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = const_cast<void*>(static_cast<const void*>(outgoing.to.getSockAddr()));
  message.msg_namelen = NetAddress::SOCKADDR_SIZE;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (outgoing.fromIp != 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // When sending, ipi_spec_dst names the source address. The interface index stays 0, which
    // leaves the choice of interface to the route.
    info.ipi_spec_dst.s_addr = htonl(outgoing.fromIp);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  ssize_t n = -1;
  do n = sendCall(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n >= 0) {
    ++counted.sent;
    return Sent::TAKEN;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::WAIT;
  // Copied before anything else runs, because logging and formatting may change errno before the
  // text is made.
  const int error = errno;
  ++counted.failed;
  log.write("udp not sent", LobbyLog::clock(), [&] {
    return stringFormat("udp: a reply to %s was not sent: %s", outgoing.to.toString().c_str(), std::strerror(error));
  });
  return Sent::FAILED;
}

// Sends the waiting replies, oldest first, until the socket takes no more.
void MasterServerSocket::flush() {
  // A refused reply is removed just like a sent one, so it cannot hold up those behind it. Only
  // WAIT stops the loop, with the front reply left in place.
  while (!queue.empty() && sendNow(queue.front()) != Sent::WAIT) {
    queuedBytes -= queue.front().bytes.size();
    queue.pop_front();
  }
}

void MasterServerSocket::wait(const MasterServer::Outgoing& outgoing) {
  ++counted.waited;
  queue.push_back(outgoing);
  queuedBytes += outgoing.bytes.size();
  // Trimmed after the push, so the newest reply is the last to go. With 1024 waiting, one more
  // makes 1025 and one is dropped; the byte bound may cost several small replies for one large
  // one.
  while (queue.size() > QUEUE_LIMIT || queuedBytes > QUEUE_BYTES) {
    const MasterServer::Outgoing& oldest = queue.front();
    ++counted.dropped;
    log.write("udp dropped", LobbyLog::clock(), [&] {
      return stringFormat("udp: a reply to %s was dropped: %zu replies (%zu bytes) waited for the socket",
                          oldest.to.toString().c_str(), queue.size(), queuedBytes);
    });
    queuedBytes -= oldest.bytes.size();
    queue.pop_front();
  }
}

MasterServerSocket::Counts MasterServerSocket::takeCounts() {
  Counts counts = counted;
  counts.waiting = queue.size();
  // Unsigned 32-bit subtraction stays right across one wrap: from 4294967290 to 4 gives 10.
  counts.droppedByKernel = uint32_t(kernelDrops - kernelDropsTaken);  // the counter wraps
  counts.bKernelDropsKnown = dropCounterErrno == 0;
  kernelDropsTaken = kernelDrops;
  counted = Counts();
  return counts;
}

std::string MasterServerSocket::Counts::summary() const {
  const std::string kernel = bKernelDropsKnown ? stringFormat("%llu dropped by the kernel (receive buffer full)",
                                                              (unsigned long long)droppedByKernel)
                                               : std::string("drops by the kernel not known");
  // Nothing here measures the time span, so the words "last minute" depend on the caller taking
  // the counts once a minute.
  return stringFormat("udp: summary: last minute: %llu datagrams received, %s; %llu replies sent, %llu waited for room "
                      "in the socket, %llu dropped from a full queue (the oldest), %llu not sent (refused by the "
                      "system); %zu waiting",
                      (unsigned long long)received, kernel.c_str(), (unsigned long long)sent, (unsigned long long)waited,
                      (unsigned long long)dropped, (unsigned long long)failed, waiting);
}
