// The master server's UDP socket on 127.0.0.1: replies the socket cannot take wait, in order,
// and go out when it can; a full queue drops its oldest; replies the system refuses are not
// tried again; each is counted for the summary and logged within the log's share. A socket
// that cannot be bound is closed and says which step failed and why. The socket's buffer is
// made full by a stand-in for sendmsg: on loopback a real one never fills. Datagrams that find
// its receive buffer full are dropped by the kernel and counted in the summary.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "LobbyLogLines.h"

// After the game's headers: the socket headers define macros that its names share.
#include "MasterServerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the stand-in answers: 0 passes the datagram on to the system, else the errno it fails with.
std::atomic<int> gSendFailure{0};

ssize_t sendOrFail(int fd, const msghdr* message, int flags) {
  if (const int failure = gSendFailure.load(); failure != 0) {
    errno = failure;
    return -1;
  }
  return sendmsg(fd, message, flags);
}

// A plain socket on 127.0.0.1 that the replies go to.
class Receiver {
public:
  Receiver() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~Receiver() { close(fd); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // The next datagram's first 4 bytes as a number, -1 when none comes within 10 s.
  int next() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return -1;
    uint8_t bytes[2048];
    if (recv(fd, bytes, sizeof bytes, 0) < 4) return -1;
    int number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
  }

  // Reads what has come, without waiting (on loopback a datagram arrives as it is sent).
  void drain() {
    uint8_t bytes[2048];
    while (recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) >= 0) {}
  }

  int fd;
  uint16_t port = 0;
};

MasterServer::Outgoing reply(int number, size_t size, uint16_t port) {
  MasterServer::Outgoing out;
  out.to = NetAddress(0x7F000001u, port);
  out.bytes.assign(size, 0);
  std::memcpy(out.bytes.data(), &number, sizeof number);
  return out;
}

class MasterServerSocketTest : public ::testing::Test {
protected:
  void SetUp() override {
    gSendFailure = 0;
    std::string error;
    ASSERT_TRUE(socket.open("127.0.0.1", 0, error)) << error;
  }
  void TearDown() override { gSendFailure = 0; }
  // Lets the socket send what waits, as the lobby's loop does between datagrams.
  void letItSend() { socket.receive(0);
  }

  LobbyLogLines logLines;
  MasterServerSocket socket{logLines.log, &sendOrFail};
  Receiver receiver;
};

// While the buffer is full, replies wait; beyond the queue's count or bytes the oldest are
// dropped. Once the socket takes them again, those kept go out oldest first.
TEST_F(MasterServerSocketTest, RepliesWaitForAFullSocketAndAFullQueueDropsTheOldest) {
  struct Case {
    const char* what;
    size_t size;  // bytes of each reply
    size_t kept;  // replies the queue holds of that size
  };
  const Case cases[] = {
      {"small replies, bounded by their count", 40, MasterServerSocket::QUEUE_LIMIT},
      {"large replies, bounded by their bytes", 500, MasterServerSocket::QUEUE_BYTES / 500},
  };
  for (const Case& c : cases) {
    constexpr int kOver = 30;
    const int count = int(c.kept) + kOver;
    gSendFailure = EAGAIN;
    for (int i = 0; i < count; ++i) socket.send(reply(i, c.size, receiver.port));
    letItSend();  // still full: nothing goes
    MasterServerSocket::Counts counts = socket.takeCounts();
    EXPECT_EQ(counts.sent, 0u) << c.what;
    EXPECT_EQ(counts.waited, uint64_t(count)) << c.what;
    EXPECT_EQ(counts.dropped, uint64_t(kOver)) << c.what;
    EXPECT_EQ(counts.waiting, c.kept) << c.what;
    EXPECT_NE(counts.summary().find(std::to_string(kOver) + " dropped from a full queue"), std::string::npos)
        << counts.summary();

    gSendFailure = 0;
    letItSend();
    counts = socket.takeCounts();
    EXPECT_EQ(counts.sent, c.kept) << c.what;
    EXPECT_EQ(counts.waiting, 0u) << c.what;
    EXPECT_EQ(receiver.next(), kOver) << c.what << ": the oldest kept comes first";
    EXPECT_EQ(receiver.next(), kOver + 1) << c.what;
    receiver.drain();  // the rest, as far as the receiver's buffer kept them
  }
  EXPECT_EQ(logLines.count("udp: a reply to 127.0.0.1:" + std::to_string(receiver.port) + " was dropped: "), 3u)
      << "its share of the log";
  logLines.log.roll(LobbyLog::clock() + LobbyLog::WINDOW);
  EXPECT_EQ(logLines.count("log: 57 more \"udp dropped\" lines were left out"), 1u);
}

// A reply that comes while others wait goes after them, even when the socket could take it.
TEST_F(MasterServerSocketTest, RepliesLeaveInTheOrderTheyWereSent) {
  gSendFailure = EAGAIN;
  socket.send(reply(1, 40, receiver.port));
  gSendFailure = 0;
  socket.send(reply(2, 40, receiver.port));
  EXPECT_EQ(receiver.next(), 1);
  EXPECT_EQ(receiver.next(), 2);
  EXPECT_EQ(socket.takeCounts().sent, 2u);
}

// Refused by the system (no route): counted, logged, not kept to be tried again.
TEST_F(MasterServerSocketTest, RepliesTheSystemRefusesAreCountedNotKept) {
  gSendFailure = ENETUNREACH;
  for (int i = 0; i < 5; ++i) socket.send(reply(i, 40, receiver.port));
  const MasterServerSocket::Counts counts = socket.takeCounts();
  EXPECT_EQ(counts.failed, 5u);
  EXPECT_EQ(counts.waiting, 0u);
  EXPECT_EQ(counts.waited, 0u);
  EXPECT_EQ(logLines.count("udp: a reply to 127.0.0.1:" + std::to_string(receiver.port) +
                           " was not sent: " + std::strerror(ENETUNREACH)),
            3u);
}

// A socket with a small receive buffer, not read while a burst comes: the kernel drops what does
// not fit, and the summary gives exactly those (sent less read), counted since the last summary.
TEST_F(MasterServerSocketTest, BurstBeyondTheReceiveBufferIsCountedAsDroppedByTheKernel) {
  MasterServerSocket small(logLines.log);
  std::string error;
  ASSERT_TRUE(small.open("127.0.0.1", 0, error, 4096)) << error;
  Receiver sender;  // a plain socket on 127.0.0.1
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(small.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto sendNumber = [&](int number) {
    uint8_t bytes[100] = {};
    std::memcpy(bytes, &number, sizeof number);
    return sendto(sender.fd, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof bytes;
  };
  // Reads what comes, waiting up to `milliseconds` for each batch, until datagram `number` has
  // come; whether it did.
  const auto readUntil = [&](int number, int milliseconds, uint64_t& read) {
    for (size_t n; (n = small.receive(milliseconds)) > 0;) {
      read += n;
      int last = -1;
      for (size_t i = 0; i < n; ++i) {
        const MasterServerSocket::Received& d = small.datagram(i);
        EXPECT_EQ(d.length, 100u);
        EXPECT_EQ(d.from.getPort(), sender.port);
        EXPECT_EQ(d.to, 0x7F000001u);
        std::memcpy(&last, d.bytes, sizeof last);
      }
      if (last == number) return true;
    }
    return false;
  };

  constexpr int kBurst = 300;
  for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(sendNumber(i));
  uint64_t read = 0;
  readUntil(-1, 0, read);  // what the buffer kept
  // The drop counter comes with each datagram: one that comes after the burst brings it up to
  // date (those sent before it have come or been dropped by then). Sent again while it finds
  // the buffer full.
  int sent = kBurst;
  bool bLastCame = false;
  for (int attempt = 0; attempt < 20 && !bLastCame; ++attempt) {
    const int last = sent++;
    ASSERT_TRUE(sendNumber(last));
    bLastCame = readUntil(last, 1000, read);
  }
  ASSERT_TRUE(bLastCame);
  const uint64_t dropped = uint64_t(sent) - read;
  ASSERT_GT(dropped, 0u) << "the burst fitted the buffer";
  MasterServerSocket::Counts counts = small.takeCounts();
  EXPECT_EQ(counts.received, read);
  EXPECT_EQ(counts.droppedByKernel, dropped);
  EXPECT_NE(counts.summary().find(std::to_string(read) + " datagrams received, " + std::to_string(dropped) +
                                  " dropped by the kernel"),
            std::string::npos)
      << counts.summary();

  uint64_t readAfter = 0;
  ASSERT_TRUE(sendNumber(sent));
  EXPECT_TRUE(readUntil(sent, 10000, readAfter));
  EXPECT_EQ(readAfter, 1u);
  counts = small.takeCounts();
  EXPECT_NE(counts.summary().find("1 datagrams received, 0 dropped by the kernel"), std::string::npos)
      << "only the drops since the last summary: " << counts.summary();
}

size_t descriptorsOpen() {
  return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A port in use: bind fails, the socket is closed, and the error names the step and the reason.
TEST_F(MasterServerSocketTest, SocketThatCannotBindIsClosedAndSaysWhy) {
  MasterServerSocket second(logLines.log);
  const size_t before = descriptorsOpen();
  std::string error;
  EXPECT_FALSE(second.open("127.0.0.1", socket.port(), error));
  EXPECT_EQ(error, std::string("bind: ") + std::strerror(EADDRINUSE));
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(descriptorsOpen(), before);
  EXPECT_FALSE(second.open("localhost", 0, error));
  EXPECT_EQ(error, "not an IPv4 address");
  EXPECT_TRUE(second.open("127.0.0.1", 0, error)) << "the same socket opens elsewhere: " << error;
}

}  // namespace
