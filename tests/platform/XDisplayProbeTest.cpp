#include "platform/win32/XDisplayProbe.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Answer = XDisplayProbe::Answer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A listening socket for an X display number of its own, on TCP (127.0.0.1, port 6000 + number)
// or on the local abstract socket; it takes connections and, when told to, answers each with a
// byte as a server's setup reply would begin.
class FakeServer {
public:
  FakeServer(bool bTcp, bool bAnswers) {
    for (display = 700; display < 1400 && fd < 0; ++display) {
      fd = bTcp ? listenTcp(display) : listenLocal(display);
      if (fd >= 0) break;
    }
    if (bAnswers && fd >= 0) answering = std::thread([this] { answerEach(); });
  }
  ~FakeServer() {
    for (int s : waiting) close(s);
    bDone = true;
    if (answering.joinable()) answering.join();
    if (fd >= 0) close(fd);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Connections are made until the server's backlog is full (it takes no more); false when none
  // could be made. They are closed with the server.
  bool fillBacklog() {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    for (int i = 0; i < 1000; ++i) {
      const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        waiting.push_back(s);
        continue;
      }
      close(s);
      return errno == EAGAIN && !waiting.empty();
    }
    return false;
  }

  // Nothing listens any more: connections are refused.
  void stopListening() {
    close(fd);
    fd = -1;
  }

  int fd = -1;
  int display = 0;

private:
  static int listenTcp(int number) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(s, 8) == 0) return s;
    close(s);
    return -1;
  }
  // Only the abstract name: the socket file of a real server is never touched.
  static int listenLocal(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(path)) return -1;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(s, 8) == 0) return s;
    close(s);
    return -1;
  }
  void answerEach() {
    while (!bDone) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const int client = accept(fd, nullptr, nullptr);
      if (client < 0) continue;
      char setup[12];
      if (recv(client, setup, sizeof(setup), MSG_WAITALL) == ssize_t(sizeof(setup)) && setup[0] == 'l' &&
          setup[2] == 11)
        send(client, "\1", 1, MSG_NOSIGNAL);
      close(client);
    }
  }
  std::atomic<bool> bDone{false};
  std::thread answering;
  std::vector<int> waiting;
};

}  // namespace

TEST(XDisplayProbeTest, ReadsTheDisplayFormsXlibReads) {
  struct Case {
    const char* display;
    bool bRead;
    const char* protocol;
    const char* host;
    int number;
    bool bLocal;
  } cases[] = {
      {":0", true, "", "", 0, true},
      {":12.1", true, "", "", 12, true},
      {"unix:3", true, "", "unix", 3, true},
      {"unix/:4", true, "unix", "", 4, true},
      {"198.51.100.7:0", true, "", "198.51.100.7", 0, false},
      {"far.example:10.0", true, "", "far.example", 10, false},
      {"tcp/far.example:2", true, "tcp", "far.example", 2, false},
      {"[::1]:5", true, "", "::1", 5, false},
      {"::1:5", true, "", "::1", 5, false},
      {"inet6/[fe80::1]:0", true, "inet6", "fe80::1", 0, false},
      {"", false, "", "", 0, false},
      {"host", false, "", "", 0, false},
      {"host:", false, "", "", 0, false},
      {"host:x", false, "", "", 0, false},
      {":0.", false, "", "", 0, false},
      {":0.x", false, "", "", 0, false},
      {":-1", false, "", "", 0, false},
      {":0 ", false, "", "", 0, false},
      {":99999", false, "", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const auto address = XDisplayProbe::parse(c.display);
    ASSERT_EQ(address.has_value(), c.bRead);
    if (!address) continue;
    EXPECT_EQ(address->protocol, c.protocol);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->display, c.number);
    EXPECT_EQ(address->local(), c.bLocal);
  }
}

// A server that answers, one that takes the connection and stays silent, and an address where
// nothing listens, on TCP and on the local socket.
TEST(XDisplayProbeTest, TellsAnAnsweringServerFromASilentOneAndFromNone) {
  for (bool bTcp : {true, false}) {
    SCOPED_TRACE(bTcp ? "TCP" : "local socket");
    const std::string host = bTcp ? "127.0.0.1" : "";
    FakeServer answering(bTcp, true);
    ASSERT_GE(answering.fd, 0);
    EXPECT_EQ(XDisplayProbe::ask(host + ":" + std::to_string(answering.display), milliseconds(20000), {}),
              Answer::ANSWERED);

    FakeServer silent(bTcp, false);
    ASSERT_GE(silent.fd, 0);
    const auto started = Clock::now();
    EXPECT_EQ(XDisplayProbe::ask(host + ":" + std::to_string(silent.display), milliseconds(300), {}), Answer::SILENT);
    EXPECT_GE(Clock::now() - started, milliseconds(300)) << "waited for the whole time";

    const int gone = silent.display;
    silent.stopListening();
    EXPECT_EQ(XDisplayProbe::ask(host + ":" + std::to_string(gone), milliseconds(20000), {}), Answer::UNKNOWN);
  }
}

TEST(XDisplayProbeTest, StopConditionEndsTheWait) {
  FakeServer silent(true, false);
  ASSERT_GE(silent.fd, 0);
  const auto started = Clock::now();
  const auto stop = [&] { return Clock::now() - started > milliseconds(200); };
  EXPECT_EQ(XDisplayProbe::ask("127.0.0.1:" + std::to_string(silent.display), milliseconds(60000), stop),
            Answer::STOPPED);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30)) << "not the whole minute";
}

// A local server that takes no more connections (its backlog is full, as when it is stopped and
// many clients tried): the connect waits, and the probe gives up on it.
TEST(XDisplayProbeTest, LocalServerThatTakesNoMoreConnectionsIsSilent) {
  FakeServer stuck(false, false);
  ASSERT_GE(stuck.fd, 0);
  ASSERT_TRUE(stuck.fillBacklog());
  EXPECT_EQ(XDisplayProbe::ask(":" + std::to_string(stuck.display), milliseconds(300), {}), Answer::SILENT);
}
