// The lobby's web server in this process, on 127.0.0.1, spoken to byte by byte: requests that
// arrive in pieces, several on one connection at once, or after "100 Continue" are answered in
// order; requests it cannot take are answered with their status before their body is read;
// a body that never ends is answered 408; a client that leaves while its request is handled
// costs nothing that stays.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/TestEngine.h"

// After the game's headers: httplib's socket headers define macros that its names share.
#include "WebSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TestClock = std::chrono::steady_clock;
constexpr char kMaster[] = "127.0.0.1:27900";
constexpr char kBoundary[] = "---------------------------7d33992b80330";

double secondsSince(TestClock::time_point start) { return std::chrono::duration<double>(TestClock::now() - start).count(); }

// The network test's body as the wizard posts it.
std::string netTestBody() {
  std::string body;
  for (const auto& [name, value] : {std::pair{"gameName", "QZ5"}, std::pair{"gameVersion", "3.72"}})
    body += std::string("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value;
  return body + "\r\n--" + kBoundary + "--\r\n";
}

std::string netTestPost(const std::string& extraHead = "") {
  const std::string body = netTestBody();
  return "POST /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\nContent-Type: multipart/form-data; boundary=" + std::string(kBoundary) +
         "\r\n" + extraHead + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class LobbyConnection {
public:
  explicit LobbyConnection(int port) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // small writes go out one by one
  }
  ~LobbyConnection() { close(fd); }
  LobbyConnection(const LobbyConnection&) = delete;
  LobbyConnection& operator=(const LobbyConnection&) = delete;

  void send(const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What arrives until the server closes, `until` has arrived, or `seconds` pass.
  std::string receive(double seconds, const std::string& until = "") {
    std::string reply;
    for (const auto start = TestClock::now(); secondsSince(start) < seconds;) {
      if (!until.empty() && reply.find(until) != std::string::npos) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        bClosed = true;
        break;
      }
      reply.append(buffer, size_t(n));
    }
    return reply;
  }

  int fd;
  bool bClosed = false;
};

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class LobbyHttpServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    LobbyHttpLimits limits;
    limits.requestSeconds = 1.0;
    limits.bodiesInFlight = 2 * netTestBody().size() - 1;  // room for one network test's body
    site = std::make_unique<WebSite>(folder.path(), kMaster);
    server = std::make_unique<LobbyHttpServer>(limits, [this](const httplib::Request& r) { return site->bodyLimit(r); });
    site->install(*server);
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server->listen_after_bind(); });
  }
  void TearDown() override {
    server->stop();
    serving.join();
  }
  // Whether the connections and bodies of earlier clients are given back: a client holding
  // three connections more (the share is four) has its network test answered. Tried again for
  // a while, as the server notices a client has left only when it next looks.
  bool earlierClientsLeftNothing() {
    for (const auto start = TestClock::now(); secondsSince(start) < 10;) {
      LobbyConnection a(port), b(port), c(port), request(port);
      request.send(netTestPost("Connection: close\r\n"));
      if (request.receive(10).ends_with(kMaster)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TempFolder folder;
  std::unique_ptr<WebSite> site;
  std::unique_ptr<LobbyHttpServer> server;
  int port = 0;
  std::thread serving;
};

TEST_F(LobbyHttpServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
  LobbyConnection c(port);
  c.send("GET /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\n\r\n" + netTestPost() +
         "GET /qz5/onlinehelp.php HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\n\r\n");
  const std::string replies = c.receive(10);
  EXPECT_TRUE(c.bClosed) << "closed after the request that asked for it";
  EXPECT_EQ(occurrences(replies, "HTTP/1.1 200 OK\r\n"), 3u) << replies;
  const size_t first = replies.find(kMaster), second = replies.find(kMaster, first + 1);
  EXPECT_NE(second, std::string::npos) << replies;
  EXPECT_LT(second, replies.find("<html>")) << replies;
}

// Each byte in a packet of its own: the end of the head is found across reads.
TEST_F(LobbyHttpServerTest, RequestArrivingByteByByteIsServed) {
  LobbyConnection c(port);
  for (char byte : netTestPost("Connection: close\r\n")) {
    c.send(std::string(1, byte));
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the client's pace, not a wait
  }
  const std::string reply = c.receive(10);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_TRUE(reply.ends_with(kMaster)) << reply;
}

TEST_F(LobbyHttpServerTest, ExpectContinueIsAnsweredOnceBeforeTheBody) {
  const std::string request = netTestPost("Expect: 100-continue\r\nConnection: close\r\n");
  const size_t headEnd = request.find("\r\n\r\n") + 4;
  LobbyConnection c(port);
  c.send(request.substr(0, headEnd));
  EXPECT_EQ(c.receive(10, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  c.send(request.substr(headEnd));
  const std::string reply = c.receive(10);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_TRUE(reply.ends_with(kMaster)) << reply;
}

// Answered with their status and closed, before any body is read.
TEST_F(LobbyHttpServerTest, RequestsItCannotTakeAreAnsweredWithTheirStatus) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"chunked body", "POST /qz5/nettest.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
      {"body without length", "POST /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\n\r\n", 411},
      {"two lengths", "POST /qz5/nettest.php HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
      {"length not a number", "POST /qz5/nettest.php HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 400},
      {"body larger than the page takes", "POST /qz5/nettest.php HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413},
      {"body to a page that takes none", "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\n", 413},
      {"no request line", "hello\r\n\r\n", 400},
      {"no protocol", "GET /qz5/nettest.php\r\n\r\n", 400},
      {"head larger than 16 KB", "GET / HTTP/1.1\r\nX-Large: " + std::string(17000, 'x') + "\r\n\r\n", 431},
  };
  for (const Case& c : cases) {
    LobbyConnection connection(port);
    connection.send(c.request);
    const std::string reply = connection.receive(10);
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.what << ": " << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << c.what;
    EXPECT_TRUE(connection.bClosed) << c.what;
  }
}

// A body that stops coming is answered 408 once the request's time (1 s here) is up.
TEST_F(LobbyHttpServerTest, UnfinishedBodyIsAnsweredRequestTimeout) {
  const std::string request = netTestPost();
  LobbyConnection c(port);
  c.send(request.substr(0, request.size() - 10));
  const std::string reply = c.receive(10);
  EXPECT_EQ(reply.rfind("HTTP/1.1 408 ", 0), 0u) << reply;
  EXPECT_TRUE(c.bClosed);
  EXPECT_TRUE(earlierClientsLeftNothing());
}

// Clients that leave before their answer, with their request half sent (its body's room
// taken), whole or not begun.
TEST_F(LobbyHttpServerTest, ClientsThatLeaveEarlyLeaveNothingHeld) {
  const std::string request = netTestPost();
  ASSERT_GT(request.size() / 2, request.find("\r\n\r\n") + 4) << "the half holds the whole head";
  for (const std::string& sent : {request.substr(0, request.size() / 2), request, std::string()}) {
    LobbyConnection c(port);
    c.send(sent);
  }
  EXPECT_TRUE(earlierClientsLeftNothing());
}

}  // namespace
