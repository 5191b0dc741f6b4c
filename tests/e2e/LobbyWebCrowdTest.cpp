// The real qz5-lobby's web server while strangers from many addresses hold connections, inside a
// network namespace of the test's own: every refusal is an HTTP answer that comes at once (429
// when an address is over its share, 503 when the server is full, both with Retry-After; 408
// for a request that never finishes, 431 for a head too large), and honest requests (the game's
// own, from 127.0.0.1) are answered whole within 2 s while more connections are held than the
// server once had room for. Under a small open-file limit it takes only the connections the
// limit holds, says so at start, and refuses the rest at once.
#include <gtest/gtest.h>

#include "NetSessionPeer.h"
#include "support/LobbyCrowd.h"

namespace {

using lobbycrowd::Clock;
using lobbycrowd::secondsSince;

// A blocking connection from a loopback address, and the whole answer it gets.
class CrowdConnection {
public:
  CrowdConnection(const std::string& from, int port) : fd(lobbycrowd::connectFrom(from, port)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 10000);  // connected (the system completes it before the server accepts)
  }
  ~CrowdConnection() { close(fd); }
  CrowdConnection(const CrowdConnection&) = delete;
  CrowdConnection& operator=(const CrowdConnection&) = delete;

  void send(const std::string& bytes) {
    size_t done = 0;
    for (const auto start = Clock::now(); done < bytes.size() && secondsSince(start) < 10;) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      done += size_t(n);
    }
  }
  // Everything the server sends until it closes the connection or `seconds` pass.
  std::string answer(double seconds) {
    std::string reply;
    for (const auto start = Clock::now(); secondsSince(start) < seconds;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      reply.append(buffer, size_t(n));
    }
    return reply;
  }

private:
  int fd;
};

// The Retry-After seconds of an answer (0 when it has none).
int retryAfter(const std::string& reply) {
  const size_t at = reply.find("\r\nRetry-After: ");
  return at == std::string::npos ? 0 : std::atoi(reply.c_str() + at + 15);
}

constexpr char kGet[] = "GET /qz5/nettest.php HTTP/1.1\r\nHost: lobby\r\nConnection: close\r\n\r\n";

class LobbyWebCrowdTest : public ::testing::Test {
protected:
  void startLobby(std::vector<std::string> options = {}, rlim_t fileLimit = 0) {
    stopLobby();
    lobby = std::make_unique<LobbyProcess>(folder.path(), 2.0, std::move(options), "127.0.0.1", fileLimit);
    ASSERT_TRUE(lobby->isRunning()) << lobby->output();
  }
  void TearDown() override { stopLobby(); }
  // Stops the lobby; the sanitizer build's reports in its output, to its exit, fail the test.
  // The output is removed: the next lobby's ports are read from a new one.
  void stopLobby() {
    lobby.reset();
    const std::string path = folder.path() + "/lobby.out";
    std::ifstream in(path);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    for (const char* report : {"runtime error", "AddressSanitizer"})
      EXPECT_EQ(output.find(report), std::string::npos) << output.substr(0, 4000);
    std::filesystem::remove(path);
  }

  TempFolder folder;
  std::unique_ptr<LobbyProcess> lobby;
};

// A server with room for 6 connections, 4 from one address. The answers come long before the
// 30 s the server would wait for a silent client, so they are given at once, not on a timeout.
TEST_F(LobbyWebCrowdTest, RefusalsAreAnswersThatComeAtOnce) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby({"--max-connections", "6", "--connections-per-address", "4", "--idle-seconds", "30", "--request-seconds", "3"});
  const int port = lobby->httpPort;
  std::vector<std::unique_ptr<CrowdConnection>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<CrowdConnection>("127.5.0.1", port));

  const auto overShareStart = Clock::now();
  const std::string overShare = CrowdConnection("127.5.0.1", port).answer(10);
  EXPECT_EQ(lobbycrowd::statusOf(overShare), 429) << overShare;
  EXPECT_GT(retryAfter(overShare), 0) << overShare;
  EXPECT_LT(secondsSince(overShareStart), 10.0);

  for (int i = 0; i < 2; ++i) held.push_back(std::make_unique<CrowdConnection>("127.5.0.2", port));
  CrowdConnection late("127.5.0.3", port);
  late.send(kGet);
  const std::string full = late.answer(10);
  EXPECT_EQ(lobbycrowd::statusOf(full), 503) << full;
  EXPECT_GT(retryAfter(full), 0) << full;
  // The game, answered before it has sent its request, tells the player so.
  EXPECT_EQ(lobbycrowd::askNetTest(lobby->webHost(), 10),
            std::make_pair(int(HttpUpload::STATUS_FAILED), std::string("Failed with HTTP status code 503")));

  // A request begun and never finished is answered when its time (3 s) is up.
  held[0]->send("GET /qz5/nettest.php HTTP/1.1\r\nHost: lo");
  const std::string slow = held[0]->answer(10);
  EXPECT_EQ(lobbycrowd::statusOf(slow), 408) << slow;
  held.erase(held.begin());

  // Its place is free again; a head larger than 16 KB is refused there.
  CrowdConnection large("127.5.0.4", port);
  large.send("GET /qz5/nettest.php HTTP/1.1\r\nX-Large: " + std::string(20000, 'x') + "\r\n\r\n");
  EXPECT_EQ(lobbycrowd::statusOf(large.answer(10)), 431);

  // With the strangers gone, the game's request is served.
  held.clear();
  std::pair<int, std::string> answer;
  for (const auto start = Clock::now(); answer.first != HttpUpload::STATUS_DONE && secondsSince(start) < 10;)
    answer = lobbycrowd::askNetTest(lobby->webHost(), 10);
  EXPECT_EQ(answer, std::make_pair(int(HttpUpload::STATUS_DONE), lobby->masterAddress()));
}

// Started with an open-file limit of 256 and 500 connections asked for, the lobby says at start
// how many the limit holds and keeps to that number: with strangers holding them all, more
// strangers and the game are answered 503 at once (while the refused connections linger, every
// place the limit allows is in use), and once the strangers go the game's requests, a
// high-score upload among them, are served again without a restart. The refusals are in its
// log, within the log's share of each kind.
TEST_F(LobbyWebCrowdTest, FileLimitLowersTheConnectionLimitAndTheRestAreRefusedAtOnce) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby({"--max-connections", "500", "--idle-seconds", "30"}, 256);
  const char* const said = "qz5-lobby: WARNING: the open-file limit (256) holds %d web connections, not the %d asked for";
  int fitted = 0, asked = 0;
  for (const auto start = Clock::now(); asked == 0 && secondsSince(start) < 10;) {
    const std::string output = lobby->output();
    const size_t at = output.find("qz5-lobby: WARNING: the open-file limit");
    if (at == std::string::npos || std::sscanf(output.c_str() + at, said, &fitted, &asked) != 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(asked, 500) << lobby->output();
  ASSERT_GT(fitted, 0);
  EXPECT_LT(2 * fitted, 256) << "each connection may take two descriptors, and the lobby needs some";

  const int port = lobby->httpPort;
  std::vector<std::unique_ptr<CrowdConnection>> held, refused;
  for (int i = 0; i < fitted; ++i)
    held.push_back(std::make_unique<CrowdConnection>(lobbycrowd::strangerAddress(30, i / 4), port));
  int answered503 = 0;
  for (int i = 0; i < fitted + 8; ++i) {
    refused.push_back(std::make_unique<CrowdConnection>(lobbycrowd::strangerAddress(31, i / 4), port));
    const std::string answer = refused.back()->answer(10);  // long before the 30 s of silence allowed
    answered503 += lobbycrowd::statusOf(answer) == 503 && retryAfter(answer) > 0;
  }
  EXPECT_EQ(answered503, fitted + 8);
  EXPECT_EQ(lobbycrowd::askNetTest(lobby->webHost(), 10),
            std::make_pair(int(HttpUpload::STATUS_FAILED), std::string("Failed with HTTP status code 503")));

  held.clear();
  refused.clear();
  std::pair<int, std::string> answer;
  for (const auto start = Clock::now(); answer.first != HttpUpload::STATUS_DONE && secondsSince(start) < 10;)
    answer = lobbycrowd::askNetTest(lobby->webHost(), 10);
  EXPECT_EQ(answer, std::make_pair(int(HttpUpload::STATUS_DONE), lobby->masterAddress()));
  // Half a second apart (each has 2 s), so that the address's share of 4 connections is never in the way.
  const lobbycrowd::HonestTally tally = lobbycrowd::askHonestly(lobby->webHost(), lobby->masterAddress(), 3, 0.5);
  std::string failures;
  for (const std::string& f : tally.failures) failures += f + "\n";
  EXPECT_EQ(tally.answered, tally.asked) << failures;

  const std::string output = lobby->output();
  size_t refusalLines = 0;
  for (size_t at = output.find("\nweb: 503 to 127.3"); at != std::string::npos; at = output.find("\nweb: 503 to 127.3", at + 1))
    ++refusalLines;
  EXPECT_GT(refusalLines, 0u) << output.substr(0, 4000);
  EXPECT_LE(refusalLines, 20u) << "at most 20 lines of a kind a minute";
  EXPECT_TRUE(lobby->isAlive());
}

// More connections held than the server had room for before (256): 80 addresses trickling 4
// each, and 500 idle connections opened at once. At least 95 % of the honest requests get a
// whole answer within 2 s.
TEST_F(LobbyWebCrowdTest, HonestRequestsAreAnsweredWhileStrangersHoldConnections) {
  QZ5_IN_PRIVATE_NETWORK();
  struct Case {
    const char* what;
    int addresses, perAddress;
    lobbycrowd::StrangerCrowd::Kind kind;
    double settleSeconds;  // before the honest requests begin
  };
  const Case cases[] = {
      {"80 addresses trickling 4 connections each", 80, 4, lobbycrowd::StrangerCrowd::TRICKLING, 1.5},
      {"500 idle connections opened at once (125 addresses)", 125, 4, lobbycrowd::StrangerCrowd::IDLE, 0.0},
  };
  constexpr int kHonest = 21;
  for (const Case& c : cases) {
    startLobby();
    lobbycrowd::StrangerCrowd strangers(lobby->httpPort, 20, c.addresses, c.perAddress, c.kind);
    std::this_thread::sleep_for(std::chrono::duration<double>(c.settleSeconds));  // strangers settle in
    const lobbycrowd::HonestTally tally = lobbycrowd::askHonestly(lobby->webHost(), lobby->masterAddress(), kHonest, 0.1);
    std::string failures;
    for (const std::string& f : tally.failures) failures += f + "\n";
    EXPECT_GE(tally.answered * 100, 95 * tally.asked) << c.what << "\n" << failures;
    const std::string closings = lobbycrowd::closingsText(strangers.closings());
    std::printf("%s: %d of %d honest requests answered within 2 s (slowest %.2f s); strangers closed by status:%s\n",
                c.what, tally.answered, tally.asked, tally.slowest, closings.c_str());
    EXPECT_TRUE(lobby->isAlive()) << c.what;
  }
}

}  // namespace
