// Network bandwidth of a four-player local-network game: one host and four clients in this
// process, each on a real UDP socket on 127.0.0.1, the whole game flow with its waves on the
// tests' stand-in resources, every ship sweeping the field and firing. The engine clock moves
// in fixed steps, so the figure does not depend on the machine's speed.
//
// For every wave of the first planets it measures each client's UDP payload per second in both
// directions over the wave's first WAVE_SECONDS; the result is the worst direction of the worst
// client in the densest wave (goal: at most 10,000).
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "game/GameClientRole.h"
#include "game/GameController.h"
#include "game/GameServerRole.h"
#include "net/NetConnection.h"
#include "support/HostileTraffic.h"

namespace {

constexpr int CLIENTS = 4;
constexpr double STEP = 0.02;
constexpr double GAME_SECONDS = 400.0;
constexpr double MIN_WAVE_SECONDS = 3.0;
// Each wave is measured for this long at its own density; then its enemies are cleared (as the
// F8 cheat does) and the flow moves on to the next wave.
constexpr double WAVE_SECONDS = 20.0;

struct Counters {
  double in = 0.0, out = 0.0;
};

Counters payloadOf(NetConnection* c) {
  NetStatistics* now = c->getCurrentStatistics();
  return {double(c->totals.payloadIn) + now->payloadIn, double(c->totals.payloadOut) + now->payloadOut};
}

struct WaveMeasure {
  double start = 0.0, seconds = 0.0;
  std::vector<Counters> first;
  double worst = 0.0;  // bytes per second, worst client and direction
  bool bCleared = false;
  bool bClosed = false;
};

class NetBench : public HostileTraffic {
public:
  void TestBody() override {}

  int run() {
    SetUp();
    qov->network->bEmulateLocalhost = false;
    const NetAddress local(NetConnection::LOOPBACK_IP, 0);
    server = std::make_unique<GameServerRole>("QZ5", 3.72, "Host", ContextNetManager::GAME_LAN, CLIENTS);
    server->connection = new NetConnection(local);
    server->bOwnsConnection = true;
    server->start();
    for (int i = 0; i < CLIENTS; i++) {
      const std::string player = stringFormat("P%d", i);
      auto client = std::make_unique<GameClientRole>("QZ5", 3.72, player, ContextNetManager::GAME_LAN);
      client->bExtraLocalClient = i > 0;
      client->connection = new NetConnection(local);
      client->bOwnsConnection = true;
      client->start(NetAddress(NetConnection::LOOPBACK_IP, server->connection->address.getPort()));
      clients.push_back(std::move(client));
    }
    play();
    report();
    clients.clear();
    server.reset();
    TearDown();
    return 0;
  }

private:
  void step(int i) {
    advanceEngineClock(clock, STEP);
    qov->frameNumber++;
    const double t = qov->timer.last;
    keepPlayersAlive();
    server->tick(t, STEP);
    for (auto& c : clients) {
      drive(*c, i);
      c->tick(t, STEP);
    }
  }
  // The client's own ship sweeps and fires, each on a course of its own.
  static void drive(GameClientRole& c, int i) {
    auto* root = static_cast<MyRootObject*>(c.root);
    if (!root || !root->playerInfoList) return;
    for (BasicLinkIterator it(root->playerInfoList); !it.bEnd; it.next()) {
      auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current));
      if (!pi || pi->hostUID != c.hostUID) continue;
      const int phase = i + int(pi->hostUID % 97);
      pi->bFireHeld = true;
      pi->bMissileHeld = phase % 60 == 0;
      pi->localMotion.x += (phase / 40) % 2 ? -9.0f : 9.0f;
      pi->localMotion.y += (phase / 27) % 2 ? -5.0f : 5.0f;
    }
  }
  // Lives as the F5 cheat gives them, so that the game runs through the waves.
  void keepPlayersAlive() {
    GameController* gc = controller();
    if (!gc) return;
    withRole(server.get(), [&] {
      ServerScope scope;
      for (BasicLinkIterator it(static_cast<MyRootObject*>(server->root)->playerInfoList); !it.bEnd; it.next())
        if (auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current)); pi && pi->lives < 3) pi->setLives(3);
    });
  }
  GameController* controller() {
    auto* root = static_cast<MyRootObject*>(server->root);
    return root ? root->gameController : nullptr;
  }

  void play() {
    int i = 0;
    for (; i < 500 && !allConnected(); i++) step(i);
    std::printf("connected: %s after %d steps\n", allConnected() ? "all four" : "NOT ALL", i);
    int lastKey = -1;
    for (double t = 0.0; t < GAME_SECONDS && allConnected(); t += STEP, i++) {
      step(i);
      GameController* gc = controller();
      const int key = gc ? gc->planet * 100 + gc->wave : -1;
      if (key != lastKey) {
        closeWave(lastKey);
        openWave(key);
        lastKey = key;
      } else if (gc && qov->timer.last - waves[key].start >= WAVE_SECONDS && !waves[key].bCleared) {
        closeWave(key);
        waves[key].bCleared = true;
        withRole(server.get(), [&] {
          ServerScope scope;
          if (gc->layerEnemies) gc->layerEnemies->rpc_destroyChildren();
        });
      }
    }
    closeWave(lastKey);
  }
  bool allConnected() {
    for (auto& c : clients)
      if (c->getConnectionCount() == 0) return false;
    return true;
  }
  void openWave(int key) {
    WaveMeasure& w = waves[key];
    w.start = qov->timer.last;
    w.first.clear();
    for (auto& c : clients) w.first.push_back(payloadOf(c->connection));
  }
  void closeWave(int key) {
    if (key < 0 || !waves.contains(key) || waves[key].bClosed) return;
    WaveMeasure& w = waves[key];
    w.bClosed = true;
    w.seconds = qov->timer.last - w.start;
    for (size_t k = 0; k < clients.size(); k++) {
      const Counters now = payloadOf(clients[k]->connection);
      w.worst = std::max({w.worst, (now.in - w.first[k].in) / w.seconds, (now.out - w.first[k].out) / w.seconds});
    }
  }

  void report() {
    int densest = -1;
    for (const auto& [key, w] : waves) {
      std::printf("planet %d wave %d: %.1f s, worst client direction %.0f bytes/s\n", key / 100, key % 100, w.seconds,
                  w.worst);
      if (w.seconds >= MIN_WAVE_SECONDS && (densest < 0 || w.worst > waves[densest].worst)) densest = key;
    }
    if (densest < 0) {
      std::printf("no wave lasted %.0f s\n", MIN_WAVE_SECONDS);
      return;
    }
    std::printf("densest: planet %d wave %d\n", densest / 100, densest % 100);
    std::printf("result: net.client.bytes_per_s = %.0f\n", waves[densest].worst);
    std::printf("result: net.client.bytes_per_s.goal_ratio = %.3f\n", waves[densest].worst / 10000.0);
  }

  std::unique_ptr<GameServerRole> server;
  std::vector<std::unique_ptr<GameClientRole>> clients;
  std::map<int, WaveMeasure> waves;
};

}  // namespace

int main() {
  NetBench bench;
  return bench.run();
}
