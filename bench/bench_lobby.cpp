// Time per heartbeat taken by the lobby's master server with 10,000 games registered, against
// the same heartbeats with 10 games registered (the baseline: the work of one heartbeat when the
// registry is small and all in the nearest cache). Every game is a friends game with a keyword
// of its own, from an address of its own, so nothing matches; the datagrams are encoded before
// timing and lie in one buffer. The two registries are timed in turn, so that both see the same
// load of the machine. A ratio near 1 says a heartbeat costs no more with a full registry; what
// remains above it is the cache misses of looking up one game among many.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "MasterServer.h"
#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {

constexpr int HEARTBEATS = 200000;
constexpr int REPETITIONS = 9;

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

// A master server with `games` registered, and a heartbeat of each.
struct Registry {
  explicit Registry(int games) : games(games), master(20.0, 1e9, limitsFor(games)) {
    for (int g = 0; g < games; ++g) {
      const auto bytes = heartbeatBytes(g, true);
      master.receive(bytes.data(), bytes.size(), addressOf(g), 0.0);
      const auto beat = heartbeatBytes(g, false);
      offsets.push_back(beats.size());
      beats.insert(beats.end(), beat.begin(), beat.end());
    }
    offsets.push_back(beats.size());
    master.takeLog();
  }
  static MasterServerLimits limitsFor(int games) {
    MasterServerLimits limits;
    limits.games = games + 1;
    limits.requestsPerSecond = 1e12;
    limits.requestBurst = 1e12;
    return limits;
  }
  // Nanoseconds per heartbeat over one run of HEARTBEATS.
  double run() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < HEARTBEATS; ++i) {
      const int g = int((uint64_t(i) * 7919) % uint64_t(games));
      replies += master.receive(beats.data() + offsets[g], offsets[g + 1] - offsets[g], addressOf(g), now).size();
      now += 1e-6;
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / HEARTBEATS;
  }

  int games;
  MasterServer master;
  std::vector<uint8_t> beats;  // every game's heartbeat, one after the other
  std::vector<size_t> offsets;
  double now = 1.0;
  size_t replies = 0;
};

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  Registry small(10), large(10000);
  // Alternated, so that both see the same load of the machine.
  std::vector<double> smallTimes, largeTimes;
  for (int r = 0; r < REPETITIONS; ++r) {
    smallTimes.push_back(small.run());
    largeTimes.push_back(large.run());
  }
  for (const Registry* registry : {&small, &large})
    if (registry->master.games().size() != size_t(registry->games) || registry->replies != 0)
      std::printf("unexpected: %zu games registered, %zu replies\n", registry->master.games().size(), registry->replies);
  const double smallNs = median(smallTimes), largeNs = median(largeTimes);
  std::printf("heartbeat with 10 games: %.0f ns, with 10000 games: %.0f ns (median of %d x %d)\n", smallNs, largeNs,
              REPETITIONS, HEARTBEATS);
  std::printf("result: lobby.heartbeat.10.ns = %.1f\n", smallNs);
  std::printf("result: lobby.heartbeat.10000.ns = %.1f\n", largeNs);
  std::printf("result: lobby.heartbeat.ratio = %.3f\n", largeNs / smallNs);
  return 0;
}
