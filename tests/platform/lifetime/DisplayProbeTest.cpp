#include "platform/lifetime/DisplayProbe.h"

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
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEngine.h"

namespace {

using Answer = DisplayProbe::Answer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class Kind { TCP, LOCAL, WAYLAND };

// A listening socket for an X display number of its own, on TCP (127.0.0.1, port 6000 + number)
// or on the local abstract socket, or a Wayland socket in a folder of its own. It takes
// connections and, when told to, answers each that sends the request its kind of server expects
// (an X connection setup, a Wayland sync) with a few bytes as the server's reply would begin.
class FakeServer {
public:
  FakeServer(Kind kind, bool bAnswers) : kind(kind) {
    if (kind == Kind::WAYLAND) {
      fd = listenAt(wayland(), false);
    } else {
      for (display = 700; display < 1400 && fd < 0; ++display) {
        fd = kind == Kind::TCP ? listenTcp(display) : listenLocal(display);
        if (fd >= 0) break;
      }
    }
    if (bAnswers && fd >= 0) answering = std::thread([this] { answerEach(); });
  }
  ~FakeServer() {
    for (int s : waiting) close(s);
    bDone = true;
    if (answering.joinable()) answering.join();
    if (fd >= 0) close(fd);
  }
  // What the probe is given: a DISPLAY address, or the Wayland socket's path.
  std::string address() const {
    if (kind == Kind::WAYLAND) return wayland();
    return (kind == Kind::TCP ? "127.0.0.1:" : ":") + std::to_string(display);
  }
  Answer ask(milliseconds limit, const std::function<bool()>& stop = {}) const {
    DisplayProbe::Held held;
    return kind == Kind::WAYLAND ? DisplayProbe::askWayland(address(), limit, stop, held)
                                 : DisplayProbe::ask(address(), limit, stop, held);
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
    return std::filesystem::exists(path) ? -1 : listenAt(path, true);
  }
  static int listenAt(const std::string& path, bool bAbstract) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = bAbstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(s, 8) == 0) return s;
    close(s);
    return -1;
  }
  std::string wayland() const { return folder.path() + "/wayland-test"; }
  bool expected(const uint32_t (&request)[3]) const {
    if (kind == Kind::WAYLAND) return request[0] == 1 && request[1] == 12u << 16 && request[2] == 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(request);
    return bytes[0] == 'l' && bytes[2] == 11 && bytes[3] == 0;
  }
  void answerEach() {
    while (!bDone) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const int client = accept(fd, nullptr, nullptr);
      if (client < 0) continue;
      uint32_t request[3] = {};
      if (recv(client, request, sizeof(request), MSG_WAITALL) == ssize_t(sizeof(request)) && expected(request))
        send(client, "\1\0\0\0", 4, MSG_NOSIGNAL);
      close(client);
    }
  }
  Kind kind;
  TempFolder folder;
  std::atomic<bool> bDone{false};
  std::thread answering;
  std::vector<int> waiting;
};

}  // namespace

TEST(DisplayProbeTest, ReadsTheDisplayFormsXlibReads) {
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
    const auto address = DisplayProbe::parse(c.display);
    ASSERT_EQ(address.has_value(), c.bRead);
    if (!address) continue;
    EXPECT_EQ(address->protocol, c.protocol);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->display, c.number);
    EXPECT_EQ(address->local(), c.bLocal);
  }
}

// A server that answers, one that takes the connection and stays silent, and an address where
// nothing listens: X on TCP and on the local socket, and Wayland.
TEST(DisplayProbeTest, TellsAnAnsweringServerFromASilentOneAndFromNone) {
  for (Kind kind : {Kind::TCP, Kind::LOCAL, Kind::WAYLAND}) {
    SCOPED_TRACE(int(kind));
    FakeServer answering(kind, true);
    ASSERT_GE(answering.fd, 0);
    EXPECT_EQ(answering.ask(milliseconds(20000)), Answer::ANSWERED);

    FakeServer silent(kind, false);
    ASSERT_GE(silent.fd, 0);
    const auto started = Clock::now();
    EXPECT_EQ(silent.ask(milliseconds(300)), Answer::SILENT);
    EXPECT_GE(Clock::now() - started, milliseconds(300)) << "waited for the whole time";

    silent.stopListening();
    EXPECT_EQ(silent.ask(milliseconds(20000)), Answer::UNKNOWN);
  }
}

TEST(DisplayProbeTest, StopConditionEndsTheWait) {
  for (Kind kind : {Kind::TCP, Kind::WAYLAND}) {
    SCOPED_TRACE(int(kind));
    FakeServer silent(kind, false);
    ASSERT_GE(silent.fd, 0);
    const auto started = Clock::now();
    EXPECT_EQ(silent.ask(milliseconds(60000), [&] { return Clock::now() - started > milliseconds(200); }),
              Answer::STOPPED);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30)) << "not the whole minute";
  }
}

// A local server that takes no more connections (its backlog is full, as when it is stopped and
// many clients tried): the connect waits, and the probe gives up on it.
TEST(DisplayProbeTest, LocalServerThatTakesNoMoreConnectionsIsSilent) {
  FakeServer stuck(Kind::LOCAL, false);
  ASSERT_GE(stuck.fd, 0);
  ASSERT_TRUE(stuck.fillBacklog());
  EXPECT_EQ(stuck.ask(milliseconds(300)), Answer::SILENT);
}

// The connection that answered stays open while the caller holds it: an X server whose last
// client leaves resets itself and hangs up on the game's own connection, which comes next.
TEST(DisplayProbeTest, AnsweringConnectionIsHeldUntilTheCallerLetsItGo) {
  for (Kind kind : {Kind::LOCAL, Kind::TCP}) {
    SCOPED_TRACE(int(kind));
    FakeServer server(kind, false);
    ASSERT_GE(server.fd, 0);
    std::atomic<int> closedWhileHeld{-1};
    std::atomic<bool> bLetGo{false};
    std::atomic<bool> bClosedAfter{false};
    std::thread serving([&] {
      const int client = accept(server.fd, nullptr, nullptr);
      if (client < 0) return;
      unsigned char setup[12] = {};
      if (recv(client, setup, sizeof(setup), MSG_WAITALL) == ssize_t(sizeof(setup)))
        send(client, "\1\0\0\0", 4, MSG_NOSIGNAL);
      pollfd entry{client, POLLIN | POLLRDHUP, 0};
      closedWhileHeld = poll(&entry, 1, 500) > 0 ? 1 : 0;
      bLetGo = true;
      bClosedAfter = poll(&entry, 1, 20000) > 0;
      close(client);
    });
    {
      DisplayProbe::Held held;
      EXPECT_EQ(DisplayProbe::ask(server.address(), milliseconds(20000), {}, held), Answer::ANSWERED);
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      while (!bLetGo && closedWhileHeld != 1 && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    }
    serving.join();
    EXPECT_EQ(closedWhileHeld, 0) << "the probe closed its connection while it was held";
    EXPECT_TRUE(bClosedAfter) << "the connection was closed once let go";
  }
}
