// The lobby's web server in this process, on 127.0.0.1, spoken to byte by byte: requests that
// arrive in pieces, several on one connection at once, or after "100 Continue" are answered in
// order; requests it cannot take are answered with their status before their body is read;
// a body that never ends is answered 408; a client that leaves while its request is handled
// costs nothing that stays. Every refusal is counted for the summary and logged within the
// log's share. When the process runs out of descriptors, connections are still answered (503)
// and served again once descriptors return.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "LobbyLogLines.h"
#include "support/TestEngine.h"

// After the game's headers: httplib's socket headers define macros that its names share.
#include "WebSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/resource.h>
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
  // A socket not yet connected (it takes its descriptor now).
  LobbyConnection() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  explicit LobbyConnection(int port) : LobbyConnection() { connectTo(port); }
  void connectTo(int port) {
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

// Whether `reply` begins with the status line of `status`.
bool hasStatus(const std::string& reply, int status) { return reply.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0) == 0; }

constexpr char kGetClose[] = "GET /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\n\r\n";

// Takes every descriptor the process may still open (its soft limit lowered to a few above the
// highest in use), until destroyed.
class DescriptorHog {
public:
  DescriptorHog() {
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, rlim_t(highestInUse() + 16));
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    bExhausted = errno == EMFILE;
  }
  ~DescriptorHog() {
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
  }
  DescriptorHog(const DescriptorHog&) = delete;
  DescriptorHog& operator=(const DescriptorHog&) = delete;

  bool bExhausted = false;

private:
  static int highestInUse() {
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    return highest;
  }
  rlimit saved{};
  std::vector<int> held;
};

class LobbyHttpServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    site = std::make_unique<WebSite>(folder.path(), kMaster);
    serve();
  }
  void serve() {
    server = makeServer();
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0) << server->error();
    serving = std::thread([this] { server->listen_after_bind(); });
  }
  // The fixture's server again, taking `seconds` over a whole request.
  void serveWithRequestTime(double seconds) {
    TearDown();
    requestSeconds = seconds;
    serve();
  }
  std::unique_ptr<LobbyHttpServer> makeServer() {
    LobbyHttpLimits limits;
    limits.requestSeconds = requestSeconds;
    limits.idleSeconds = 10.0;  // connections held by a test stay while it runs
    limits.bodiesInFlight = 2 * netTestBody().size() - 1;  // room for one network test's body
    auto made = std::make_unique<LobbyHttpServer>(limits, [this](const httplib::Request& r) { return site->bodyLimit(r); },
                                                  logLines.log);
    site->install(*made);
    return made;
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

  double requestSeconds = 1.0;  // a test of a request that never ends waits no longer
  TempFolder folder;
  LobbyLogLines logLines;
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

// Each byte in a packet of its own: the end of the head is found across reads. Some 400 sends
// take the client longer than the fixture's request time on a loaded machine, so the server
// here gives a request far more than that.
TEST_F(LobbyHttpServerTest, RequestArrivingByteByByteIsServed) {
  serveWithRequestTime(120.0);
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

// Answered with their status and closed, before any body is read; each is counted and logged
// (3 lines of each status in the fixture's log; the rest are counted as left out).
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
  std::map<int, uint64_t> expected;
  for (const Case& c : cases) {
    LobbyConnection connection(port);
    connection.send(c.request);
    const std::string reply = connection.receive(10);
    EXPECT_TRUE(hasStatus(reply, c.status)) << c.what << ": " << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << c.what;
    EXPECT_TRUE(connection.bClosed) << c.what;
    ++expected[c.status];
  }
  for (int k = 0; k < 7; ++k) {  // more requests that are none
    LobbyConnection connection(port);
    connection.send("hello\r\n\r\n");
    EXPECT_TRUE(hasStatus(connection.receive(10), 400));
    ++expected[400];
  }
  const LobbyHttpServer::Counts counts = server->takeCounts();
  EXPECT_EQ(counts.refused, expected);
  EXPECT_EQ(counts.connections, std::size(cases) + 7);
  EXPECT_EQ(counts.answered, 0u) << "no request reached a page";
  EXPECT_EQ(logLines.count("web: 431 to 127.0.0.1: a request head too large"), 1u);
  EXPECT_EQ(logLines.count("web: 411 to 127.0.0.1: a body without a Content-Length"), 2u);
  EXPECT_EQ(logLines.count("web: 400 to 127.0.0.1: "), 3u) << "its share of the log";
  logLines.log.roll(LobbyLog::clock() + LobbyLog::WINDOW);
  EXPECT_EQ(logLines.count("log: " + std::to_string(expected[400] - 3) + " more \"web 400\" lines were left out"), 1u);
}

// The summary counts what each kind of refusal and the pages' own error answers: a page not
// found (404), a body when the server reads as many as it takes (503), a connection over its
// address's share (429), and a body that stops coming (408). The counts start again after it.
TEST_F(LobbyHttpServerTest, TheSummaryCountsEveryRefusal) {
  LobbyConnection missing(port);
  missing.send("GET /nope HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(hasStatus(missing.receive(10), 404));

  const std::string post = netTestPost();
  const std::string head = post.substr(0, post.find("\r\n\r\n") + 4);
  LobbyConnection reading(port), second(port);
  reading.send(head);  // its body's room is taken: there is none for another
  second.send(head);
  EXPECT_TRUE(hasStatus(second.receive(10), 503));

  LobbyConnection b(port), c(port), d(port), overShare(port);  // with `reading`, five
  EXPECT_TRUE(hasStatus(overShare.receive(10), 429));
  EXPECT_TRUE(hasStatus(reading.receive(10), 408));

  const LobbyHttpServer::Counts counts = server->takeCounts();
  EXPECT_EQ(counts.refused, (std::map<int, uint64_t>{{404, 1}, {408, 1}, {429, 1}, {503, 1}}));
  EXPECT_EQ(counts.answered, 1u);
  EXPECT_EQ(counts.connections, 7u);
  EXPECT_NE(counts.summary().find("web: summary: last minute: 7 connections, 1 requests answered by the pages; refused: 1 with 404, "
                                  "1 with 408, 1 with 429, 1 with 503;"),
            std::string::npos)
      << counts.summary();
  EXPECT_EQ(logLines.count("web: 404 to 127.0.0.1: GET /nope"), 1u);
  EXPECT_EQ(logLines.count("web: 503 to 127.0.0.1: as many bodies"), 1u);
  EXPECT_EQ(logLines.count("web: 429 to 127.0.0.1: its address holds its share"), 1u);
  EXPECT_EQ(logLines.count("web: 408 to 127.0.0.1: a request not finished in time"), 1u);
  EXPECT_TRUE(server->takeCounts().refused.empty());
}

// An upload whose body is not multipart/form-data is the client's mistake: 415 with the reason,
// counted as such, and nothing stored. (The network test answers whatever the body.)
TEST_F(LobbyHttpServerTest, UploadThatIsNotMultipartIsRefusedAsTheClientsMistake) {
  const std::pair<const char*, const char*> uploads[] = {
      {"/qz5/highscoreupload.php", "Content-Type: application/octet-stream\r\n"},
      {"/qz5/careerupload.php", "Content-Type: text/plain\r\n"},
      {"/qz5/crashreport.php", ""},
      {"/qz5/crashreport.php", "Content-Type: multipart/mixed; boundary=x\r\n"},
  };
  const std::string body = "HSTfile=0123456789";
  for (const auto& [path, type] : uploads) {
    LobbyConnection connection(port);
    connection.send(std::string("POST ") + path + " HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\n" + type +
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string reply = connection.receive(10);
    EXPECT_TRUE(hasStatus(reply, 415)) << path << " " << type << reply;
    EXPECT_TRUE(reply.ends_with("An upload is sent as multipart/form-data.")) << reply;
  }
  LobbyConnection netTest(port);
  netTest.send("POST /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_TRUE(netTest.receive(10).ends_with(kMaster));
  EXPECT_EQ(server->takeCounts().refused, (std::map<int, uint64_t>{{415, std::size(uploads)}}));
  EXPECT_EQ(site->diskUsed(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/crashes"));
}

// Out of descriptors, a server that cannot make its poller says so and does not start, and a
// running one still answers a connection at once (503, its spare descriptor given up for it);
// one that comes after they return is served, without a restart.
TEST_F(LobbyHttpServerTest, OutOfDescriptorsConnectionsAreAnsweredAndServedOnceTheyReturn) {
  LobbyConnection late, after;  // their descriptors taken before the others run out
  // Made and destroyed while there are descriptors: the sanitizers' checks of its virtual calls
  // need one.
  LobbyHttpServer unmade(LobbyHttpLimits(), [](const httplib::Request&) { return size_t(0); }, logLines.log);
  // Served, and kept open (a connection closing would give back a descriptor): the server runs,
  // its spare descriptor open.
  LobbyConnection first(port);
  first.send("GET /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\n\r\n");
  ASSERT_TRUE(first.receive(10, kMaster).ends_with(kMaster));
  {
    DescriptorHog hog;
    ASSERT_TRUE(hog.bExhausted);
    // Before the connection below: the server gives its spare back a moment after answering.
    EXPECT_EQ(unmade.bind_to_any_port("127.0.0.1"), -1);
    EXPECT_EQ(unmade.error(), std::string("epoll_create1: ") + std::strerror(EMFILE));

    late.connectTo(port);
    late.send(kGetClose);
    const std::string reply = late.receive(10);
    EXPECT_TRUE(hasStatus(reply, 503)) << reply;
    EXPECT_NE(reply.find("\r\nRetry-After: "), std::string::npos) << reply;
  }
  after.connectTo(port);
  after.send(kGetClose);
  const std::string reply = after.receive(10);
  EXPECT_TRUE(hasStatus(reply, 200)) << reply;
  EXPECT_TRUE(reply.ends_with(kMaster)) << reply;
  const LobbyHttpServer::Counts counts = server->takeCounts();
  EXPECT_EQ(counts.outOfFiles, 1u);
  EXPECT_EQ(counts.refused, (std::map<int, uint64_t>{{503, 1}}));
  EXPECT_EQ(logLines.count("web: 503 to 127.0.0.1: out of file descriptors"), 1u);
}

// Answered 503 for want of descriptors, a client may still send its whole request (a game
// uploading does before it reads): the connection is not reset under it, the answer comes whole
// with "Connection: close", and the connection ends.
TEST_F(LobbyHttpServerTest, OutOfDescriptorsRefusalLetsTheRequestArriveBeforeClosing) {
  LobbyConnection late;
  LobbyConnection first(port);  // served: the server runs, its spare descriptor open
  first.send(kGetClose);
  ASSERT_TRUE(first.receive(10).ends_with(kMaster));
  DescriptorHog hog;
  ASSERT_TRUE(hog.bExhausted);
  late.connectTo(port);
  pollfd p{late.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << "answered before the request was sent";
  const std::string head = "POST /qz5/crashreport.php HTTP/1.1\r\nHost: lobby\r\nContent-Type: multipart/form-data; "
                           "boundary=x\r\nContent-Length: 131072\r\n\r\n";
  ASSERT_EQ(::send(late.fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  const std::string piece(8192, 'x');
  for (int k = 0; k < 16; ++k) {
    pollfd out{late.fd, POLLOUT, 0};
    poll(&out, 1, 1000);
    ASSERT_EQ(::send(late.fd, piece.data(), piece.size(), MSG_NOSIGNAL), ssize_t(piece.size()))
        << "piece " << k << ": " << std::strerror(errno);
  }
  const std::string reply = late.receive(10);
  EXPECT_TRUE(hasStatus(reply, 503)) << reply;
  EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(late.bClosed);
}

// A server that finds no spare descriptor when it starts rests its listener while descriptors
// are out, and takes the waiting connection by itself once they return: no connection of its
// own had to close for that.
TEST_F(LobbyHttpServerTest, ListenerWithoutSpareTakesConnectionsAgainByItself) {
  std::unique_ptr<LobbyHttpServer> resting = makeServer();
  const int restingPort = resting->bind_to_any_port("127.0.0.1");
  ASSERT_GT(restingPort, 0) << resting->error();
  std::atomic<bool> bGo{false};
  std::thread restingServes([&] {  // made now: a thread is not made without descriptors to spare
    while (!bGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    resting->listen_after_bind();
  });
  LobbyConnection waiting;
  {
    DescriptorHog hog;
    ASSERT_TRUE(hog.bExhausted);
    bGo = true;
    waiting.connectTo(restingPort);
    waiting.send(kGetClose);
    bool bRested = false;
    for (const auto start = TestClock::now(); !bRested && secondsSince(start) < 10;) {
      bRested = logLines.count("web: cannot take connections for 0.1 s: " + std::string(std::strerror(EMFILE))) > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(bRested);
  }
  const std::string reply = waiting.receive(10);
  EXPECT_TRUE(hasStatus(reply, 200)) << reply;
  EXPECT_TRUE(reply.ends_with(kMaster)) << reply;
  resting->stop();
  restingServes.join();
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
