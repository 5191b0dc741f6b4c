// The real qz5-lobby against strangers, inside a network namespace of the test's own: a flood
// of registrations from a thousand addresses, forged heartbeats, a fake host, mutated
// datagrams, idle and slow HTTP connections, oversized and compressed bodies and bad part
// names. Honest games and requests (from 127.0.0.1; strangers use other loopback addresses) are
// still served, the lobby's memory and log stay bounded and nothing over its quota reaches the
// disk. Every flood is bounded in count and every wait in time. Bound to 0.0.0.0 on a machine
// with two addresses, it answers from the address that was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "NetSessionPeer.h"
#include "game/MasterServerDatagram.h"
#include "net/Packet.h"
#include "online/HttpUpload.h"
#include "support/LobbyHeartbeats.h"

// After the game's headers: the socket headers define macros that its names share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

namespace {

using LobbyClock = std::chrono::steady_clock;
using LobbyHeartbeat = MasterServerDatagram::Heartbeat;

double lobbySecondsSince(LobbyClock::time_point start) { return std::chrono::duration<double>(LobbyClock::now() - start).count(); }

// 127.a.b.c as a string, for strangers' source addresses.
std::string loopbackAddress(int a, int b, int c) {
  return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

// A UDP socket bound to a local address, talking to the lobby's master server at `to`.
class LobbyUdpSocket {
public:
  LobbyUdpSocket(const std::string& from, int lobbyPort, const std::string& to = "127.0.0.1") {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    self = NetAddress(ntohl(a.sin_addr.s_addr), ntohs(a.sin_port));
    lobby.sin_family = AF_INET;
    lobby.sin_port = htons(uint16_t(lobbyPort));
    inet_pton(AF_INET, to.c_str(), &lobby.sin_addr);
  }
  ~LobbyUdpSocket() { close(fd); }
  LobbyUdpSocket(const LobbyUdpSocket&) = delete;
  LobbyUdpSocket& operator=(const LobbyUdpSocket&) = delete;

  void send(const std::vector<uint8_t>& bytes) {
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&lobby), sizeof lobby);
  }
  // The next reply within `seconds`, read as the game reads it; `replyFrom` is its source.
  bool receive(MasterServerDatagram::Reply& reply, double seconds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(seconds * 1000)) <= 0) return false;
    uint8_t buffer[1024];
    socklen_t length = NetAddress::SOCKADDR_SIZE;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(replyFrom.getSockAddr()), &length);
    if (n <= 0) return false;
    Packet packet(Packet::MODE_SKIP1, int(n));
    std::copy(buffer, buffer + n, packet.getBuffer());
    packet.setReceived(int(n));
    return MasterServerDatagram::read(packet, reply, false);
  }
  // Sends `bytes` once a second until a reply of `kind` comes, at most `attempts` times (a
  // flood may have filled the lobby's receive buffer).
  bool askUntilAnswered(const std::vector<uint8_t>& bytes, int kind, int attempts) {
    MasterServerDatagram::Reply reply;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      send(bytes);
      if (receiveKind(kind, reply, 1.0)) return true;
    }
    return false;
  }
  // Waits up to `seconds` for a reply of `kind`, skipping others.
  bool receiveKind(int kind, MasterServerDatagram::Reply& reply, double seconds) {
    const auto start = LobbyClock::now();
    while (lobbySecondsSince(start) < seconds)
      if (receive(reply, seconds - lobbySecondsSince(start)) && reply.kind == kind) return true;
    return false;
  }

  int fd = -1;
  NetAddress self, replyFrom;
  sockaddr_in lobby{};
};

// "VmHWM" (peak resident memory) of a process in kB, and its CPU seconds so far.
long peakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

uint64_t bytesStored(const std::string& folder) {
  uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file(error)) total += entry.file_size(error);
  return total;
}

size_t entriesUnder(const std::string& folder) {
  size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// A TCP connection to the lobby's web server from a loopback address.
class LobbyTcp {
public:
  LobbyTcp(const std::string& from, int port, bool bWait = true) {
    fd = socket(AF_INET, SOCK_STREAM | (bWait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    bConnected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~LobbyTcp() { close(fd); }
  LobbyTcp(const LobbyTcp&) = delete;
  LobbyTcp& operator=(const LobbyTcp&) = delete;

  // Sends what it can within `seconds`; the bytes sent.
  size_t sendAll(const std::string& bytes, double seconds = 10) {
    size_t done = 0;
    const auto start = LobbyClock::now();
    while (done < bytes.size() && lobbySecondsSince(start) < seconds) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      done += size_t(n);
    }
    return done;
  }
  // The reply's status code (0 when none came within `seconds`).
  int status(double seconds) {
    std::string reply;
    const auto start = LobbyClock::now();
    while (reply.find("\r\n") == std::string::npos && lobbySecondsSince(start) < seconds) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, size_t(n));
    }
    int code = 0;
    return std::sscanf(reply.c_str(), "HTTP/1.%*d %d", &code) == 1 ? code : 0;
  }
  // True when the server closed the connection within `seconds`.
  bool closedWithin(double seconds) {
    const auto start = LobbyClock::now();
    while (lobbySecondsSince(start) < seconds) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
    }
    return false;
  }

  int fd = -1;
  bool bConnected = false;
};

constexpr char kBoundary[] = "---------------------------7d33992b80330";

// A multipart body as the game's uploader builds it.
std::string multipartBody(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string body;
  for (const auto& [name, data] : parts)
    body += std::string("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
            "\"; filename=\"f\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data;
  return body + "\r\n--" + kBoundary + "--\r\n";
}

std::string postHead(const std::string& path, size_t length, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: lobby\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
         "\r\n" + extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// gzip of `head`, then `repeat` times `unit`, then `tail`, compressed as it goes.
std::string gzipBomb(const std::string& head, const std::string& unit, size_t repeat, const std::string& tail) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  auto feed = [&](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  for (size_t i = 0; i < repeat; ++i) feed(unit, Z_NO_FLUSH);
  feed(tail, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// One whole request from `from`; its status (0: no reply within `seconds`).
int lobbyRequest(int port, const std::string& bytes, const std::string& from = "127.0.0.1", double seconds = 10) {
  LobbyTcp c(from, port);
  c.sendAll(bytes, seconds);
  return c.status(seconds);
}

class LobbyHostileTest : public ::testing::Test {
protected:
  // The sanitizer keeps freed memory aside for a while (its quarantine, 256 MB by default); the
  // lobby runs with a small one, so that its memory shows what it holds.
  void startLobby(std::vector<std::string> options = {}) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string saved = sanitizer ? sanitizer : "";
    setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=4").c_str(), 1);
    lobby = std::make_unique<LobbyProcess>(folder.path(), 2.0, std::move(options));
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
    ASSERT_TRUE(lobby->isRunning()) << lobby->output();
  }
  void TearDown() override {
    if (!lobby) return;
    const std::string output = lobby->output();
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output.substr(0, 4000);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output.substr(0, 4000);
    std::printf("lobby: peak memory %ld kB, CPU %.2f s\n", peakMemoryKb(lobby->processId()),
                cpuSeconds(lobby->processId()));
  }
  std::string data() const { return folder.path() + "/lobby-data"; }

  // Two honest waiting games from 127.0.0.1; true when both are matched with each other within
  // `seconds` of registering.
  bool honestPairMatched(double seconds, const std::string& keyword) {
    LobbyUdpSocket a("127.0.0.1", lobby->udpPort), b("127.0.0.1", lobby->udpPort);
    a.send(lobbyHeartbeatBytes(lobbyWaitingGame(true, keyword)));
    b.send(lobbyHeartbeatBytes(lobbyWaitingGame(true, keyword)));
    MasterServerDatagram::Reply ma, mb;
    const bool bA = a.receiveKind(MasterServerDatagram::MATCH, ma, seconds);
    const bool bB = b.receiveKind(MasterServerDatagram::MATCH, mb, seconds);
    return bA && bB && ma.peer == b.self && mb.peer == a.self && ma.bHost != mb.bHost;
  }

  TempFolder folder;
  std::unique_ptr<LobbyProcess> lobby;
};

// 10,000 registrations from 1,000 addresses (ten ports each, friends games with keywords of
// their own), in rounds of 200 that the lobby works through (a probe is answered after each).
// Each address keeps at most its share of 8 games (the others are refused); the log stays
// within its share of lines; then an honest pair is matched within 1 s.
TEST_F(LobbyHostileTest, RegistrationFloodLeavesMatchingQuick) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  const double cpuBefore = cpuSeconds(lobby->processId());
  LobbyUdpSocket probe("127.0.9.1", lobby->udpPort);
  std::map<int, int> registeredPerAddress;
  int refused = 0;
  for (int round = 0; round < 50; ++round) {
    std::vector<std::pair<int, std::unique_ptr<LobbyUdpSocket>>> senders;
    for (int address = round * 20; address < round * 20 + 20; ++address)
      for (int port = 0; port < 10; ++port) {
        senders.emplace_back(address, std::make_unique<LobbyUdpSocket>(loopbackAddress(1, address / 250, address % 250 + 1), lobby->udpPort));
        const std::string keyword = std::string("k").append(std::to_string(address * 10 + port));
        senders.back().second->send(lobbyHeartbeatBytes(lobbyWaitingGame(true, keyword)));
      }
    ASSERT_TRUE(probe.askUntilAnswered(lobbyHeartbeatBytes(lobbyWaitingGame(true, "probe")), MasterServerDatagram::REGISTERED, 30));
    for (auto& [address, sender] : senders) {  // answered before the probe was
      MasterServerDatagram::Reply reply;
      if (!sender->receive(reply, 0)) continue;
      if (reply.kind == MasterServerDatagram::REGISTERED) ++registeredPerAddress[address];
      if (reply.kind == MasterServerDatagram::MASTERERROR) ++refused;
    }
  }
  std::printf("flood of 10000 registrations: lobby CPU %.2f s\n", cpuSeconds(lobby->processId()) - cpuBefore);
  int registered = 0;
  for (const auto& [address, count] : registeredPerAddress) {
    EXPECT_LE(count, 8) << address;
    registered += count;
  }
  EXPECT_GE(registered, 5000) << "the flood reached the lobby";
  EXPECT_GT(refused, 0) << "games over an address's share are refused";
  const auto start = LobbyClock::now();
  EXPECT_TRUE(honestPairMatched(1.0, "")) << "after " << lobbySecondsSince(start) << " s";
  EXPECT_TRUE(lobby->isAlive());
  const std::string output = lobby->output();
  EXPECT_LT(std::count(output.begin(), output.end(), '\n'), 100) << "a line per registration";
}

// A "host" claiming 2,147,483,647 free places (and one claiming a negative count of clients)
// gets none of three waiting players: two of them are paired, the third waits.
TEST_F(LobbyHostileTest, ForgedHostGetsNoPlayer) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  LobbyUdpSocket forged("127.0.5.1", lobby->udpPort), negative("127.0.5.2", lobby->udpPort);
  LobbyHeartbeat huge = lobbyWaitingGame(false);
  huge.bHosting = true;
  huge.maxPlayers = 2147483647;
  huge.clients = 0;
  LobbyHeartbeat below = lobbyWaitingGame(false);
  below.bHosting = true;
  below.clients = -2147483647 - 1;
  for (int i = 0; i < 2; ++i) {
    forged.send(lobbyHeartbeatBytes(huge));
    negative.send(lobbyHeartbeatBytes(below));
  }
  std::vector<std::unique_ptr<LobbyUdpSocket>> players;
  std::vector<NetAddress> peers;
  for (int i = 0; i < 3; ++i) {
    players.push_back(std::make_unique<LobbyUdpSocket>("127.0.0.1", lobby->udpPort));
    players.back()->send(lobbyHeartbeatBytes(lobbyWaitingGame(true)));
  }
  for (auto& player : players) {
    MasterServerDatagram::Reply match;
    if (player->receiveKind(MasterServerDatagram::MATCH, match, 2.0)) peers.push_back(match.peer);
  }
  ASSERT_EQ(peers.size(), 2u) << "two players paired, the third waiting";
  for (const NetAddress& peer : peers) {
    EXPECT_NE(peer, forged.self);
    EXPECT_NE(peer, negative.self);
  }
  MasterServerDatagram::Reply reply;
  EXPECT_FALSE(forged.receive(reply, 0.2)) << "kind " << reply.kind;
  EXPECT_FALSE(negative.receive(reply, 0.2)) << "kind " << reply.kind;
}

// A fake host re-sends "hosting, 0 of 4" every half second; ten honest players (from addresses
// of their own) register one every 0.3 s, and those sent to the fake give up 8 s later (a
// WITHDRAW) and try again from the same port, as the game's "Try again" does. At most four are
// sent to it, each once (one who comes back from it is kept from it), and every player is matched
// with another honest one.
TEST_F(LobbyHostileTest, FakeHostTakesNoMoreThanItsPlaces) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  LobbyUdpSocket fake("127.0.7.1", lobby->udpPort);
  LobbyHeartbeat hosting = lobbyWaitingGame(false);
  hosting.bHosting = true;
  struct Player {
    std::unique_ptr<LobbyUdpSocket> socket;
    NetAddress peer;
    double retryAt = -1.0;
    int tripsToFake = 0;
  };
  std::vector<Player> players(10);
  int sentToFake = 0;
  const auto start = LobbyClock::now();
  double nextBeat = 0.0;
  // Until every player is matched, and the fake has had its verdict (8 s after the first match).
  const auto isSettled = [&] {
    return std::all_of(players.begin(), players.end(), [&](const Player& p) {
      return p.socket && p.peer != NetAddress() && p.peer != fake.self;
    });
  };
  while (lobbySecondsSince(start) < 30.0 && !(lobbySecondsSince(start) > 11.0 && isSettled())) {
    const double now = lobbySecondsSince(start);
    if (now >= nextBeat) {
      fake.send(lobbyHeartbeatBytes(hosting));
      nextBeat = now + 0.5;
    }
    for (size_t i = 0; i < players.size(); ++i) {
      Player& p = players[i];
      const bool bArrives = !p.socket && now >= 0.3 * double(i);
      const bool bTriesAgain = p.retryAt >= 0.0 && now >= p.retryAt;
      if (bArrives || bTriesAgain) {
        if (!p.socket) p.socket = std::make_unique<LobbyUdpSocket>(loopbackAddress(8, 0, int(i) + 1), lobby->udpPort);
        if (bTriesAgain) p.socket->send(lobbyWithdrawBytes());
        p.socket->send(lobbyHeartbeatBytes(lobbyWaitingGame(true)));
        p.retryAt = -1.0;
        p.peer = NetAddress();
      }
      MasterServerDatagram::Reply reply;
      if (!p.socket || !p.socket->receive(reply, 0.005) || reply.kind != MasterServerDatagram::MATCH) continue;
      p.peer = reply.peer;
      if (p.peer == fake.self) {
        ++sentToFake;
        ++p.tripsToFake;
        p.retryAt = now + 8.0;
      }
    }
  }
  EXPECT_LE(sentToFake, 4);
  for (size_t i = 0; i < players.size(); ++i) {
    const Player& p = players[i];
    EXPECT_TRUE(p.peer != NetAddress() && p.peer != fake.self) << "player " << i << " matched with " << p.peer.toString();
    EXPECT_LE(p.tripsToFake, 1) << "player " << i << " was sent to the fake again";
    const bool bPeerIsPlayer = std::any_of(players.begin(), players.end(), [&](const Player& other) {
      return other.socket && other.socket->self == p.peer && other.peer == p.socket->self;
    });
    EXPECT_TRUE(bPeerIsPlayer) << "player " << i << " and its peer were matched with each other";
  }
  EXPECT_GE(sentToFake, 1) << "nobody was sent to the fake: the case shows nothing";
}

// Bound to 0.0.0.0 on a machine with two addresses (here 10.123.0.1, 10.123.0.2 and 127.0.0.1),
// the lobby answers each player from the address it sent to, whatever the route to the player
// would pick; a MATCH reaches each side from the address that side asked.
TEST_F(LobbyHostileTest, BoundToAnyAddressItAnswersFromTheAddressAsked) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_EQ(std::system("ip addr add 10.123.0.2/24 dev lo"), 0);
  startLobby({"--bind", "0.0.0.0"});
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {{"127.0.0.1", "10.123.0.2"}, {"10.123.0.1", "10.123.0.2"}, {"10.123.0.2", "127.0.0.1"},
                        {"10.123.0.2", "10.123.0.1"}, {"127.0.0.1", "127.0.0.1"}};
  for (const Case& c : cases) {
    LobbyUdpSocket player(c.from, lobby->udpPort, c.to);
    const std::string keyword = "case" + std::to_string(&c - cases);  // a pool of its own
    ASSERT_TRUE(player.askUntilAnswered(lobbyHeartbeatBytes(lobbyWaitingGame(true, keyword)), MasterServerDatagram::REGISTERED, 5))
        << c.from << " to " << c.to;
    EXPECT_EQ(player.replyFrom.toString(), NetAddress(c.to, uint16_t(lobby->udpPort)).toString()) << "from " << c.from;
  }
  LobbyUdpSocket host("10.123.0.1", lobby->udpPort, "127.0.0.1"), joiner("127.0.0.1", lobby->udpPort, "10.123.0.2");
  LobbyHeartbeat hosting = lobbyWaitingGame(false, "pair");
  hosting.bHosting = true;
  hosting.clients = 1;
  host.send(lobbyHeartbeatBytes(hosting));
  ASSERT_TRUE(joiner.askUntilAnswered(lobbyHeartbeatBytes(lobbyWaitingGame(true, "pair")), MasterServerDatagram::MATCH, 5));
  EXPECT_EQ(joiner.replyFrom.toString(), NetAddress("10.123.0.2", uint16_t(lobby->udpPort)).toString());
  MasterServerDatagram::Reply match;
  ASSERT_TRUE(host.receiveKind(MasterServerDatagram::MATCH, match, 5));
  EXPECT_EQ(host.replyFrom.toString(), NetAddress("127.0.0.1", uint16_t(lobby->udpPort)).toString());
}

// 50,000 mutated heartbeats and withdrawals from 100 addresses, in rounds of 200 (what the
// lobby's receive buffer holds), each round followed by an honest registration that must be
// answered.
TEST_F(LobbyHostileTest, MutatedDatagramsLeaveItServing) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby({"--requests-per-second", "10000"});
  std::mt19937 random(2026);
  std::vector<std::unique_ptr<LobbyUdpSocket>> senders;
  for (int i = 0; i < 100; ++i)
    senders.push_back(std::make_unique<LobbyUdpSocket>(loopbackAddress(2, 0, i + 1), lobby->udpPort));
  LobbyHeartbeat hosting = lobbyWaitingGame(true, "mutant");
  hosting.bHosting = true;
  const std::vector<std::vector<uint8_t>> seeds{lobbyHeartbeatBytes(lobbyWaitingGame(true)), lobbyHeartbeatBytes(hosting),
                                                {0xFB, 0xFC, 0xFD, 0xFE, 0x04}};
  LobbyUdpSocket honest("127.0.0.1", lobby->udpPort);
  for (int round = 0; round < 250; ++round) {
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
      switch (random() % 4) {
        case 0: bytes.resize(random() % (bytes.size() + 1)); break;  // cut short
        case 1: bytes.resize(bytes.size() + random() % 64, uint8_t(random())); break;  // extended
        default:  // bytes changed (the magic mostly kept)
          for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            bytes[4 + random() % (bytes.size() - 4)] = uint8_t(random());
      }
      senders[random() % senders.size()]->send(bytes);
    }
    ASSERT_TRUE(honest.askUntilAnswered(lobbyHeartbeatBytes(lobbyWaitingGame(true, "honest")), MasterServerDatagram::REGISTERED, 20))
        << "round " << round;
  }
  EXPECT_TRUE(lobby->isAlive());
}

// 500 idle connections (from 25 addresses) and 50 slow ones (from 10 addresses, a byte every
// half second) do not keep an honest network test and upload from being served within 2 s; the
// strangers are cut off.
TEST_F(LobbyHostileTest, IdleAndSlowConnectionsDoNotStopTheWebServer) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  std::vector<std::unique_ptr<LobbyTcp>> idle, slow;
  for (int i = 0; i < 500; ++i) idle.push_back(std::make_unique<LobbyTcp>(loopbackAddress(3, 0, i % 25 + 1), lobby->httpPort, false));
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<LobbyTcp>(loopbackAddress(4, 0, i % 10 + 1), lobby->httpPort));
    slow.back()->sendAll("POST /qz5/crashreport.php HTTP/1.1\r\n", 1);
  }
  std::atomic<bool> bStop{false};
  std::thread dribble([&] {
    for (int step = 0; step < 16 && !bStop; ++step) {
      for (auto& c : slow) ::send(c->fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the strangers' pace, not a wait
    }
  });
  auto honest = [&](const std::string& path, const char* part, const std::vector<uint8_t>& bytes) {
    auto upload = HttpUpload::create(lobby->webHost(), path);
    upload->addPart(part, "", bytes.data(), uint32_t(bytes.size()));
    const auto start = LobbyClock::now();
    upload->start();
    int status = HttpUpload::STATUS_RUNNING;
    while ((status = upload->poll()) != HttpUpload::STATUS_DONE && status != HttpUpload::STATUS_FAILED &&
           lobbySecondsSince(start) < 30)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::make_tuple(status, lobbySecondsSince(start), upload->reply + upload->statusText);
  };
  const auto [testStatus, testSeconds, testReply] = honest("/qz5/nettest.php", "gameName", {'Q', 'Z', '5'});
  EXPECT_EQ(testStatus, HttpUpload::STATUS_DONE) << testReply;
  EXPECT_EQ(testReply, lobby->masterAddress());
  EXPECT_LT(testSeconds, 2.0);
  const auto [scoreStatus, scoreSeconds, scoreReply] =
      honest("/qz5/highscoreupload.php", "HSTfile", std::vector<uint8_t>(HstRecord::STORED_SIZE, 0));
  EXPECT_EQ(scoreStatus, HttpUpload::STATUS_DONE) << scoreReply;
  EXPECT_LT(scoreSeconds, 2.0);
  std::printf("honest requests among 550 strangers: %.2f s and %.2f s\n", testSeconds, scoreSeconds);
  // Strangers that never finish a request, or never begin one, are cut off: after the request
  // time (5 s) and the idle time (2 s), not given another request's time (that would be 10 s).
  const auto cutStart = LobbyClock::now();
  EXPECT_TRUE(slow.front()->closedWithin(9.0));
  EXPECT_TRUE(idle.front()->closedWithin(9.0));
  std::printf("strangers cut off %.2f s after the honest requests\n", lobbySecondsSince(cutStart));
  bStop = true;
  dribble.join();
}

// A body announced as 1 GiB is refused before it is read; gzip bombs (zeros, and a part header
// that never ends) are refused by their unpacked size; crash reports beyond the quota push out
// the oldest. The lobby's peak memory stays under 64 MB through the refusals and its disk use
// within the quota.
TEST_F(LobbyHostileTest, LargeBodiesAndBombsAreRefusedWithinMemoryAndQuota) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby({"--disk-quota-mb", "4", "--crash-report-kb", "1024"});
  const long idle = peakMemoryKb(lobby->processId());
  {
    LobbyTcp giant("127.0.6.1", lobby->httpPort);
    const size_t sent = giant.sendAll(postHead("/qz5/crashreport.php", size_t(1) << 30) + std::string(1 << 20, 'x'), 5);
    EXPECT_EQ(giant.status(10), 413);
    EXPECT_LT(sent, size_t(64) << 20);
    LobbyTcp waiting("127.0.6.2", lobby->httpPort);
    waiting.sendAll(postHead("/qz5/crashreport.php", size_t(1) << 30, "Expect: 100-continue\r\n"));
    EXPECT_EQ(waiting.status(10), 413) << "refused instead of continued";
  }
  const std::string partHead = std::string("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"crashLog\"\r\n\r\n";
  const std::string bombs[] = {
      gzipBomb(partHead, std::string(1 << 20, '\0'), 200, std::string("\r\n--") + kBoundary + "--\r\n"),
      gzipBomb(std::string("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"crashLog\"",
               std::string(1 << 20, 'a'), 200, "\r\n\r\n")};
  for (const std::string& bomb : bombs) {
    ASSERT_LT(bomb.size(), size_t(1) << 20);
    const int status = lobbyRequest(lobby->httpPort, postHead("/qz5/crashreport.php", bomb.size(), "Content-Encoding: gzip\r\n") + bomb);
    EXPECT_TRUE(status == 413 || status == 400) << status;
  }
  const long peak = peakMemoryKb(lobby->processId());
  std::printf("after a 1 GiB body and two gzip bombs: peak memory %ld kB (idle %ld kB)\n", peak, idle);
  // The sanitizer's own shadow and allocator take tens of MB before the first request, so that
  // build bounds what the requests added; a plain build bounds the whole process.
  EXPECT_LT(peak - idle, 48 * 1024);
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(peak, 64 * 1024);
#endif
  EXPECT_EQ(bytesStored(data()), 0u);
  const std::string report = multipartBody({{"crashLog", std::string(900 << 10, 'L')}});
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(lobbyRequest(lobby->httpPort, postHead("/qz5/crashreport.php", report.size()) + report), 200) << i;
  EXPECT_LE(bytesStored(data()), uint64_t(4) << 20);
  EXPECT_GE(bytesStored(data()), uint64_t(3 * 900) << 10) << "the newest reports are kept";
  std::printf("after 8 crash reports as well: peak memory %ld kB\n", peakMemoryKb(lobby->processId()));
}

// Part names: a bad one is answered 4xx and leaves nothing behind; a good one is stored.
TEST_F(LobbyHostileTest, PartNamesAreCheckedBeforeAnythingIsStored) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    int status;
  };
  const Case cases[] = {
      {"empty name", {{"", "x"}}, 400},
      {"name of 300 characters", {{std::string(300, 'n'), "x"}}, 400},
      {"name of 65 characters", {{std::string(65, 'n'), "x"}}, 400},
      {"repeated name", {{"crashLog", "a"}, {"crashLog", "b"}}, 400},
      {"parent folder", {{"..", "x"}}, 400},
      {"path", {{"../../escape", "x"}}, 400},
      {"slash", {{"a/b", "x"}}, 400},
      {"backslash", {{"a\\b", "x"}}, 400},
      {"dot", {{"crash.log", "x"}}, 400},
      {"space", {{"crash log", "x"}}, 400},
      {"a good name among bad ones", {{"crashLog", "x"}, {"", "y"}}, 400},
      {"good names", {{"crashLog", "x"}, {"crash-net_2", "y"}, {std::string(64, 'n'), "z"}}, 200},
  };
  for (const Case& c : cases) {
    const size_t before = entriesUnder(data());
    const std::string body = multipartBody(c.parts);
    EXPECT_EQ(lobbyRequest(lobby->httpPort, postHead("/qz5/crashreport.php", body.size()) + body), c.status) << c.what;
    if (c.status != 200) EXPECT_EQ(entriesUnder(data()), before) << c.what;
    else EXPECT_EQ(entriesUnder(data()), before + 1 + c.parts.size()) << c.what;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/escape"));
}

}  // namespace
