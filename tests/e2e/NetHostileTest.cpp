// Hostile peers against a hosted local-network game with two connected players: the two
// one-datagram reproductions (a refusal whose reason is the markup byte; a player named
// "x\x1ey"), texts with every byte value as names, refusal reasons and chat, and floods of
// random and mutated datagrams. Every machine keeps running and the host's log grows by a
// bounded amount.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>
#include <cstdio>
#include <random>

#include "NetSessionPeer.h"
#include "game/PlayerInfo.h"
#include "net/NetWarnings.h"

// After the game's headers: the socket headers define macros that its names share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr double WALL = 120.0;

std::string everyByte(int from, int to) {
  std::string s;
  for (int b = from; b < to; b++) s += char(b);
  return s;
}

// Host or player: plays with the screen drawn every frame; on "status" reports its state, its
// connections and its screen; a player with `bChat` sends chat lines with every byte value.
int netHostileTestScript(NetPeer& p, bool bHost, bool bChat) {
  p.bRender = true;
  p.startSession(ContextNetManager::GAME_LAN);
  if (bHost) {
    if (!p.runUntil([&] { return p.state() == ContextNetManager::WAITINGFORREMOTE; }, 30)) return 10;
    p.report("hosting");
  }
  if (!p.runUntil([&] { return p.state() == ContextNetManager::PLAY; }, 120)) return 11;
  if (!bHost) p.report("joined");
  bool bChatted = false;
  int statusReports = 0;
  while (p.state() == ContextNetManager::PLAY && !p.commanded("quit")) {
    p.play(0.2);
    if (bChat && !bChatted && p.commanded("chat")) {
      bChatted = true;
      for (int from = 0; from < 256; from += PlayerInfo::CHAT_BOUND)
        if (PlayerInfo* me = p.localPlayer()) me->sendChatMessage(everyByte(from, std::min(256, from + PlayerInfo::CHAT_BOUND)));
      p.report("chatted");
    }
    if (p.commanded("status" + std::to_string(statusReports))) {
      std::string screen;
      for (const std::string& line : p.manager->client->messageViewer->lines) screen += line + "|";
      p.report("status" + std::to_string(statusReports++),
               std::to_string(p.state()) + " " + std::to_string(p.connections()) + " " + screen + "#" + p.screenMessages());
    }
  }
  return 0;
}

// What the kernel holds for the sockets of this namespace bound to a local UDP port: the bytes
// queued for reading and the datagrams dropped because the queue was full (both -1 when no
// socket is bound there).
struct PortQueue {
  long queued = -1;
  long dropped = -1;
};
PortQueue portQueue(uint16_t port) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ":%04X", port);
  PortQueue total;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, skipped;
    long drops = 0;
    fields >> slot >> local >> remote >> state >> queues;
    for (int i = 0; i < 7; i++) fields >> skipped;  // timer to pointer
    if (!(fields >> drops) || !local.ends_with(suffix) || queues.find(':') == std::string::npos) continue;
    total.queued = std::max(total.queued, 0L) + std::strtol(queues.c_str() + queues.find(':') + 1, nullptr, 16);
    total.dropped = std::max(total.dropped, 0L) + drops;
  }
  return total;
}

// Datagrams from the test itself, each from a socket of its own when asked. They go as fast as
// the host reads them, never past its receive queue: a flood beyond the socket's buffer would be
// cut by the kernel, the players' own datagrams with the strangers', for as long as the machine's
// scheduling let it outrun the host, and most of it would never reach the game.
class Sender {
public:
  // Datagrams sent between looks at the host's queue, which must then hold at most ROOM bytes of
  // the kernel's accounting: with at most PACE_EVERY more datagrams of about 2.3 KiB each (700
  // bytes on loopback), it stays far below the 416 KiB a Debian kernel gives the game's socket.
  static constexpr int PACE_EVERY = 24;
  static constexpr long ROOM = 192 * 1024;

  Sender(uint16_t port, double patience) : patience(patience) {
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7F000001);
    shared = socket(AF_INET, SOCK_DGRAM, 0);
  }
  ~Sender() {
    close(shared);
    for (int s : fresh) close(s);
  }
  void send(const Bytes& b, bool bFreshSource = false) {
    if (bHostStalled || (sent++ % PACE_EVERY == 0 && !waitForRoom())) return;
    int s = shared;
    if (bFreshSource) fresh.push_back(s = socket(AF_INET, SOCK_DGRAM, 0));
    sendto(s, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // The host's queue stayed full for `patience` seconds: nothing more was sent.
  bool bHostStalled = false;

private:
  bool waitForRoom() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    while (portQueue(ntohs(to.sin_port)).queued > ROOM) {
      if (std::chrono::steady_clock::now() >= deadline) {
        bHostStalled = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  sockaddr_in to{};
  double patience;
  int shared = -1;
  long sent = 0;
  std::vector<int> fresh;
};

Bytes control(uint32_t command) {
  return {0xFB, 0xFC, 0xFD, 0xFE, uint8_t(command), 0, 0, 0};
}
Bytes withText(Bytes head, const std::string& text) {
  Packet p(Packet::MODE_SKIP1, 2048);
  std::string t = text;
  p.doUString(t);
  const Bytes body = contentOf(p);
  head.insert(head.end(), body.begin(), body.end());
  return head;
}
Bytes connectRequest(const std::string& playerName) {
  Packet p(Packet::MODE_SKIP1, 2048);
  std::string game = "QZ5", player = playerName;
  double version = 3.72;
  p.doUString(game);
  p.doDouble32(version);
  p.doUString(player);
  Bytes out = control(NetHost::CONTROL_CONNECT);
  const Bytes body = contentOf(p);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

size_t fileSize(const std::string& path) { return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0; }

// Host, Gus (who plays) and Mal (who chats when told) in one game, each in a process of its own.
struct HostedGame {
  explicit HostedGame(const std::string& folder) {
    std::filesystem::create_directories(folder);
    host = std::make_unique<PeerProcess>(folder, "Host", [](NetPeer& p) { return netHostileTestScript(p, true, false); });
    if (!host->waitFor("hosting", WALL)) return;
    gus = std::make_unique<PeerProcess>(folder, "Gus", [](NetPeer& p) { return netHostileTestScript(p, false, false); });
    mal = std::make_unique<PeerProcess>(folder, "Mal", [](NetPeer& p) { return netHostileTestScript(p, false, true); });
  }
  std::vector<PeerProcess*> peers() const { return {host.get(), gus.get(), mal.get()}; }

  // The peer's next status report ("state connections screen#messages"), "" when none came.
  std::string status(PeerProcess& peer) {
    const std::string key = "status" + std::to_string(statusReports[peer.name]++);
    peer.command(key);
    std::string text;
    return peer.waitFor(key, WALL, &text) ? text : "";
  }

  // Both players joined and play on, and the host has dropped nobody: "" when so, else what was
  // seen. A player dropped here, before any hostile datagram, was dropped for the machine's
  // starvation of it.
  std::string inPlay() {
    if (!gus || !mal) return "the host did not wait for players\n";
    for (PeerProcess* player : {gus.get(), mal.get()})
      if (!player->waitFor("joined", WALL)) return player->name + " did not join\n";
    std::string seen;
    for (PeerProcess* peer : {gus.get(), mal.get(), host.get()}) {
      const std::string text = status(*peer);
      seen += peer->name + ": " + text + "\n";
      if (text.rfind("7 ", 0) != 0) return seen;
    }
    std::string engineFolder;
    if (!host->waitFor("engine", 0, &engineFolder)) return seen + "the host named no engine folder\n";
    const std::string log = readWholeFile(engineFolder + "/" + kGameShortNameText + ".log");
    return log.find("dropping it") == std::string::npos ? "" : seen + "the host dropped a player\n";
  }

  // Ends the games that still run and tells how each session went.
  std::string endAndExplain() {
    std::string text;
    for (PeerProcess* peer : peers()) {
      if (!peer) continue;
      if (!peer->hasExited()) peer->killNow();
      text += peer->name + " reported:\n" + peer->reportText() + "log:\n" + peer->notableLog();
    }
    return text;
  }

  std::unique_ptr<PeerProcess> host, gus, mal;
  std::map<std::string, int> statusReports;
};

// The game is set up afresh, at most kSetUps times, while a player was dropped before any hostile
// datagram was sent: on a starved machine a player can miss the host's silence limit before the
// flood, which is not what this test is about. A drop once the flood began fails it.
constexpr int kSetUps = 3;

TEST(NetHostileTest, HostileDatagramsAndTextsEndNoGameAndTheLogStaysBounded) {
  QZ5_IN_PRIVATE_NETWORK();
  TempFolder folder;
  std::unique_ptr<HostedGame> game;
  std::string setUps;
  for (int attempt = 1; attempt <= kSetUps && !game; ++attempt) {
    game = std::make_unique<HostedGame>(folder.path() + "/" + std::to_string(attempt));
    if (const std::string seen = game->inPlay(); !seen.empty()) {
      setUps += "set-up " + std::to_string(attempt) + ":\n" + seen + game->endAndExplain();
      game.reset();
    }
  }
  ASSERT_TRUE(game) << "no set-up kept both players in the game:\n" << setUps;
  if (!setUps.empty()) std::printf("Set afresh after a player was dropped before the flood:\n%s", setUps.c_str());
  PeerProcess &host = *game->host, &gus = *game->gus, &mal = *game->mal;
  const auto endAndExplain = [&] { return game->endAndExplain(); };
  std::string engineFolder;
  ASSERT_TRUE(host.waitFor("engine", 0, &engineFolder));
  const std::string hostLog = engineFolder + "/" + kGameShortNameText + ".log";
  const size_t logBefore = fileSize(hostLog);

  Sender sender(ContextNetManager::LAN_PORT, WALL);
  // The two reproductions: a refusal needing no connection, whose reason is the byte 0x1E; and a
  // player named "x\x1ey", whom the host announces to every client.
  sender.send({0xFB, 0xFC, 0xFD, 0xFE, 0x02, 0x00, 0x00, 0x00, 0x01, 0x30});
  sender.send(connectRequest("x\x1ey"), true);
  // Texts with every byte value: refusal reasons, player names, chat.
  sender.send(withText(control(NetHost::CONTROL_REFUSED), everyByte(1, 256)));
  for (int from = 0; from < 256; from += 15) sender.send(connectRequest(everyByte(from, std::min(256, from + 15))), true);
  mal.command("chat");
  ASSERT_TRUE(mal.waitFor("chatted", WALL)) << endAndExplain();
  // Floods: random datagrams, and mutations of the control datagrams and of normal ones.
  std::mt19937 rng(20);
  TrafficMutator mutator(20);
  std::vector<Bytes> corpus = {control(NetHost::CONTROL_DISCONNECT), connectRequest("eve"),
                               withText(control(NetHost::CONTROL_REFUSED), "no"), {0xFB, 0xFC, 0xFD, 0xFE},
                               {0x11, 0x22, 0x33, 0x44, 0x05, 0x02, 0x03, 0x03, 0xC2, 0x41, 0x24, 0x35, 0x61, 0x62, 0x63}};
  // A flood of refusals: a host asks nobody to connect, so none of them is believed.
  const Bytes refusal = withText(control(NetHost::CONTROL_REFUSED), "refused by a stranger");
  for (int i = 0; i < 8000; i++) sender.send(refusal, i % 40 == 0);
  for (int i = 0; i < 12000; i++) {
    Bytes b = i % 2 ? mutator.randomBytes(700) : mutator.mutate(corpus[rng() % corpus.size()], corpus);
    if (i % 7 == 0 && b.size() >= 4) b[0] = 0xFB, b[1] = 0xFC, b[2] = 0xFD, b[3] = 0xFE;
    sender.send(b, i % 50 == 0);
  }
  ASSERT_FALSE(sender.bHostStalled) << "the host read nothing for " << WALL << " s\n" << endAndExplain();

  // Everyone plays on; the announced name arrives cleaned; the flood left a bounded trace.
  for (int round = 0; round < 2; round++) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (PeerProcess* peer : {&host, &gus, &mal}) {
      const std::string status = game->status(*peer);
      ASSERT_NE(status, "") << peer->name << ": " << endAndExplain();
      EXPECT_EQ(status.rfind("7 ", 0), 0u) << peer->name << " is still playing: " << status;
      EXPECT_EQ(status.find("refused by a stranger"), std::string::npos) << peer->name << ": " << status;
      for (char c : status) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << peer->name << ": " << status;
    }
  }
  if (HasFailure()) FAIL() << endAndExplain();
  // The whole flood reached the game: no datagram of a stranger or a player was cut on the way.
  EXPECT_EQ(portQueue(ContextNetManager::LAN_PORT).dropped, 0);
  const size_t grown = fileSize(hostLog) - logBefore;
  EXPECT_LT(grown, 24u * 1024u) << "the host's log grew by " << grown << " bytes";
  for (PeerProcess* peer : {&host, &gus, &mal}) peer->command("quit");
  for (PeerProcess* peer : {&host, &gus, &mal}) EXPECT_EQ(peer->waitExit(WALL), 0) << peer->name;
  const std::string gusLog = gus.fileText("log");
  EXPECT_NE(gusLog.find("> Player 'xy' joined."), std::string::npos) << "the name arrives cleaned";
  EXPECT_EQ(gusLog.find("Forced exit"), std::string::npos);
}

// A joiner believes a refusal only from the host it asks: a stranger's are ignored, the host's are
// shown, and a flood of them leaves a bounded trace. The test plays a full host on the game port.
TEST(NetHostileTest, AJoinerBelievesRefusalsOnlyFromTheHostItAsks) {
  QZ5_IN_PRIVATE_NETWORK();
  TempFolder folder;
  const int hostSocket = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(ContextNetManager::LAN_PORT);
  ASSERT_EQ(bind(hostSocket, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  PeerProcess joiner(folder.path(), "Joiner", [](NetPeer& p) {
    p.startSession(ContextNetManager::GAME_LAN);
    p.runUntil([&] { return p.state() == ContextNetManager::STOP; }, 60);
    p.report("stop", p.screenMessages());
    return 0;
  });
  // The joiner's first request tells where it is.
  sockaddr_in from{};
  bool bAsked = false;
  for (int i = 0; i < 1200 && !bAsked; i++) {  // at most a minute
    pollfd wait{hostSocket, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    uint8_t buffer[2048];
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(hostSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    bAsked = n >= 8 && buffer[4] == NetHost::CONTROL_CONNECT;
  }
  ASSERT_TRUE(bAsked) << joiner.reportText();
  const int strangerSocket = socket(AF_INET, SOCK_DGRAM, 0);
  const auto sendTo = [&](int s, const Bytes& b) {
    sendto(s, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
  };
  for (int i = 0; i < 100; i++) sendTo(strangerSocket, withText(control(NetHost::CONTROL_REFUSED), "Go away."));
  for (int i = 0; i < 20000; i++) {
    sendTo(hostSocket, withText(control(NetHost::CONTROL_REFUSED), "Server is full."));
    if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string screen;
  ASSERT_TRUE(joiner.waitFor("stop", WALL, &screen)) << joiner.reportText();
  EXPECT_EQ(joiner.waitExit(WALL), 0);
  EXPECT_NE(screen.find("CLIENT failure: Server is full.|"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Go away."), std::string::npos) << screen;
  const std::string log = joiner.fileText("log");
  int shown = 0;
  for (size_t at = log.find("Server is full."); at != std::string::npos; at = log.find("Server is full.", at + 1))
    shown++;
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, 4 * NetWarnings::LINES_PER_SOURCE) << "a flood of 20000 refusals";
  EXPECT_EQ(log.find("Go away."), std::string::npos);
  close(strangerSocket);
  close(hostSocket);
}

}  // namespace
