#pragma once
// Scripted players (LobbyScriptedPlayer) around one lobby: the stage runs their steps when they
// are due, carries their joins and leaves to each other, and carries their datagrams to the
// lobby through the wire it is given, losing each, in both directions, at the rates given (drawn
// from each player's own seeded generator). Who drives the clock is the caller's: the simulation
// jumps to `nextAt()`; a real-time run calls `advance` when the clock gets there, and each
// player keeps how late its steps came (`latest`).
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "net/Packet.h"
#include "support/LobbyScriptedPlayer.h"

class LobbyStage : public LobbyScriptedPlayer::Stage {
public:
  class Wire {
  public:
    virtual ~Wire() = default;
    virtual void send(NetAddress from, const std::vector<uint8_t>& bytes) = 0;
  };
  struct Loss {
    double toLobby = 0.0, fromLobby = 0.0;
  };

  LobbyStage(Wire& wire, uint32_t seed, Loss loss) : wire(wire), seed(seed), loss(loss) {}

  LobbyScriptedPlayer& add(LobbyScriptedPlayer::Script script, NetAddress at) {
    const uint32_t own = seed * 7919u + uint32_t(players.size()) * 104729u + 1u;
    players.push_back(std::make_unique<LobbyScriptedPlayer>(*this, std::move(script), at, own));
    return *players.back();
  }

  double nextAt() const {
    double next = LobbyScriptedPlayer::NEVER;
    for (const auto& p : players) next = std::min(next, p->nextAt());
    return next;
  }
  // Runs every step due by `now` (steps that others' steps make due as well).
  void advance(double now) {
    for (bool bAny = true; bAny;) {
      bAny = false;
      for (const auto& p : players) {
        const double due = p->nextAt();
        if (due > now) continue;
        p->latest = std::max(p->latest, now - due);
        p->tick(now);
        bAny = true;
      }
    }
  }
  // A datagram from the lobby to `to`; the game reads it as it reads the master server's.
  void deliver(NetAddress to, const uint8_t* bytes, size_t length, double now) {
    LobbyScriptedPlayer* p = playerAt(to);
    if (!p || (loss.fromLobby > 0.0 && lost(*p, loss.fromLobby))) return;
    Packet in(Packet::MODE_SKIP1, int(length));
    std::copy(bytes, bytes + length, in.getBuffer());
    in.setReceived(int(length));
    MasterServerDatagram::Reply reply;
    if (MasterServerDatagram::read(in, reply, p->phase == LobbyScriptedPlayer::HOSTING)) p->fromLobby(reply, now);
  }

  void toLobby(LobbyScriptedPlayer& from, const std::vector<uint8_t>& bytes) override {
    byAddress[keyOf(from.address)] = &from;
    if (loss.toLobby > 0.0 && lost(from, loss.toLobby)) return;
    wire.send(from.address, bytes);
  }
  bool connect(LobbyScriptedPlayer& joiner, NetAddress host, double now) override {
    LobbyScriptedPlayer* h = playerAt(host);
    return h && h->admit(joiner.address, now);
  }
  void bye(LobbyScriptedPlayer& joiner, NetAddress host, double now) override {
    if (LobbyScriptedPlayer* h = playerAt(host)) h->left(joiner.address, now);
  }
  void hostLeaves(NetAddress joiner, double now) override {
    if (LobbyScriptedPlayer* j = playerAt(joiner)) j->hostGone(now);
  }

  // The game of a session's address, while that session is its current one.
  LobbyScriptedPlayer* playerAt(NetAddress at) const {
    const auto it = byAddress.find(keyOf(at));
    return it != byAddress.end() && it->second->address == at ? it->second : nullptr;
  }

  std::vector<std::unique_ptr<LobbyScriptedPlayer>> players;

private:
  static uint64_t keyOf(NetAddress a) { return uint64_t(a.getIP()) << 16 | a.getPort(); }
  static bool lost(LobbyScriptedPlayer& p, double rate) { return std::uniform_real_distribution<double>(0.0, 1.0)(p.random) < rate; }

  Wire& wire;
  uint32_t seed;
  Loss loss;
  std::map<uint64_t, LobbyScriptedPlayer*> byAddress;
};
