// Time per heartbeat taken by the lobby's master server with 10,000 games registered, against
// the same heartbeats with 10 games registered (the baseline: the work of one heartbeat when the
// registry is small). Every game is a friends game with a keyword of its own, from an address of
// its own, so nothing matches and each heartbeat re-files its game; the datagrams are encoded
// before timing. A ratio near 1 says that a heartbeat does not cost more with a full registry.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "MasterServer.h"
#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {

constexpr int HEARTBEATS = 200000;
constexpr int REPETITIONS = 5;

std::vector<uint8_t> heartbeatBytes(int game, bool bReply) {
  MasterServerDatagram::Heartbeat h;
  h.bReplyRequested = bReply;
  h.bFriendsGame = true;
  h.gameName = "QZ5";
  h.version = 3.72;
  h.maxPlayers = 4;
  h.keyword = stringFormat("k%07d", game);
  Packet p(Packet::MODE_SKIP1, 256);
  MasterServerDatagram::writeHeartbeat(p, h);
  return std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize());
}

NetAddress addressOf(int game) { return NetAddress(0x0A000000u + uint32_t(game) + 1, 40000); }

// Nanoseconds per heartbeat with `games` registered (median of the repetitions).
double nanosecondsPerHeartbeat(int games) {
  MasterServerLimits limits;
  limits.games = games + 1;
  limits.requestsPerSecond = 1e12;
  limits.requestBurst = 1e12;
  std::vector<std::vector<uint8_t>> beats;
  MasterServer master(20.0, 1e9, limits);
  for (int g = 0; g < games; ++g) {
    const auto bytes = heartbeatBytes(g, true);
    master.receive(bytes.data(), bytes.size(), addressOf(g), 0.0);
    beats.push_back(heartbeatBytes(g, false));
  }
  master.takeLog();
  std::vector<double> times;
  double now = 1.0;
  size_t replies = 0;
  for (int r = 0; r < REPETITIONS; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < HEARTBEATS; ++i) {
      const int g = int((uint64_t(i) * 7919) % uint64_t(games));
      replies += master.receive(beats[g].data(), beats[g].size(), addressOf(g), now).size();
      now += 1e-6;
    }
    times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    HEARTBEATS);
  }
  if (master.games().size() != size_t(games) || replies != 0)
    std::printf("unexpected: %zu games registered, %zu replies\n", master.games().size(), replies);
  std::sort(times.begin(), times.end());
  return times[REPETITIONS / 2];
}

}  // namespace

int main() {
  const double small = nanosecondsPerHeartbeat(10);
  const double large = nanosecondsPerHeartbeat(10000);
  std::printf("heartbeat with 10 games: %.0f ns, with 10000 games: %.0f ns (median of %d x %d)\n", small, large,
              REPETITIONS, HEARTBEATS);
  std::printf("result: lobby.heartbeat.10.ns = %.1f\n", small);
  std::printf("result: lobby.heartbeat.10000.ns = %.1f\n", large);
  std::printf("result: lobby.heartbeat.ratio = %.3f\n", large / small);
  return 0;
}
