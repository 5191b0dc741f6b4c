#pragma once
// A crowd of scripted players (LobbyStage) and the master server in-process, on a virtual clock
// that jumps from one event to the next: the players' steps, datagrams arriving (LATENCY after
// they were sent, each way) and the lobby's timer, every TICK as qz5-lobby runs it.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MasterServer.h"
#include "support/LobbyCrowdOutcome.h"
#include "support/LobbyCrowdPlan.h"
#include "support/LobbyStage.h"

class LobbySimulation : public LobbyStage::Wire {
public:
  static constexpr double INTERVAL = 20.0, EXPIRY = 2 * INTERVAL + 5.0;  // as qz5-lobby runs by default
  static constexpr double TICK = 0.5;
  static constexpr double LATENCY = 0.005;

  LobbySimulation(uint32_t seed, LobbyStage::Loss loss, MasterServerLimits limits)
      : master(INTERVAL, EXPIRY, limits), stage(*this, seed, loss) {}

  void send(NetAddress from, const std::vector<uint8_t>& bytes) override {
    inFlight.emplace(now + LATENCY, Datagram{from, true, bytes});
  }

  void runUntil(double until) {
    for (;;) {
      const double next = std::min({stage.nextAt(), nextTick, inFlight.empty() ? until + 1.0 : inFlight.begin()->first});
      if (next > until) break;
      now = std::max(now, next);
      while (!inFlight.empty() && inFlight.begin()->first <= now) {
        const Datagram d = std::move(inFlight.begin()->second);
        inFlight.erase(inFlight.begin());
        if (d.bToLobby) reply(master.receive(d.bytes.data(), d.bytes.size(), d.peer, now));
        else stage.deliver(d.peer, d.bytes.data(), d.bytes.size(), now);
      }
      if (now >= nextTick) {
        reply(master.tick(now));
        nextTick = now + TICK;
      }
      stage.advance(now);
      for (std::string& line : master.takeLog()) {
        log.push_back(std::move(line));
        logAt.push_back(now);
      }
    }
    now = until;
  }

  LobbyScriptedPlayer& add(LobbyScriptedPlayer::Kind kind, NetAddress at, double arriveAt, bool bHonest = true) {
    return stage.add(LobbyCrowdPlan::script(kind, arriveAt, bHonest), at);
  }
  // The matches the players took with `peer`, and when.
  std::vector<double> matchesWith(NetAddress peer) const {
    std::vector<double> at;
    for (const auto& p : stage.players)
      for (const auto& [when, with] : p->matched)
        if (with == peer) at.push_back(when);
    return at;
  }
  // The honest players' waits (LobbyCrowdOutcome).
  std::vector<double> waits() const { return LobbyCrowdOutcome::of(stage, log).waits; }

  // A crowd run to its end.
  static LobbyCrowdOutcome play(const LobbyCrowdPlan& plan, uint32_t seed) {
    MasterServerLimits limits;
    limits.gamesPerAddress = plan.gamesPerAddress;
    LobbySimulation simulation(seed, plan.loss, limits);
    plan.populate(simulation.stage, seed);
    simulation.runUntil(plan.until);
    return LobbyCrowdOutcome::of(simulation.stage, simulation.log);
  }

  MasterServer master;
  LobbyStage stage;
  std::vector<std::string> log;
  std::vector<double> logAt;  // when each line was written
  double now = 0.0;

private:
  struct Datagram {
    NetAddress peer;  // its sender when it goes to the lobby, else its receiver
    bool bToLobby;
    std::vector<uint8_t> bytes;
  };
  void reply(const std::vector<MasterServer::Outgoing>& out) {
    for (const MasterServer::Outgoing& o : out) inFlight.emplace(now + LATENCY, Datagram{o.to, false, o.bytes});
  }

  double nextTick = 0.0;
  std::multimap<double, Datagram> inFlight;
};
