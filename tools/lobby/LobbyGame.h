#pragma once
// A game registered with the lobby's master server (address and port): what its heartbeats say,
// where it stands in the index of open games, and the players sent to it and shown by its count.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "game/MasterServerDatagram.h"
#include "net/NetAddress.h"

// Games and players are known by address and port: the address in the high bits.
inline uint64_t lobbyKeyOf(NetAddress a) { return uint64_t(a.getIP()) << 16 | a.getPort(); }
inline NetAddress lobbyAddressOf(uint64_t key) { return NetAddress(uint32_t(key >> 16), uint16_t(key & 0xFFFF)); }
inline uint32_t lobbyIpOf(uint64_t key) { return uint32_t(key >> 16); }

struct LobbyGame {
  static constexpr int MAX_PLAYERS = 4;
  // A player sent to a host, not yet shown in its count.
  struct Sent {
    double at = 0.0;
    uint64_t player = 0;
  };
  MasterServerDatagram::Heartbeat heartbeat;
  std::string pool;  // what it matches on (MasterServer::poolOf)
  // What a heartbeat reads, together.
  double registeredAt = 0.0;  // the start of its session
  double lastHeard = 0.0;
  double queuedAt = 0.0;    // time of its newest entry in the expiry queue
  double offeredAt = 0.0;   // its turn: when it was last sent a player (registered, until then)
  uint32_t lobbyIp = 0;     // the lobby address its heartbeats are sent to
  int rank = 0;             // its doubt, in steps of 1/2 failure (see bHeld)...
  int patience = 0;               // ...and the steps a clean game waits before it is paired with it
  int pending = 0;                // players sent to it (`sent`)
  // Silent since a place was freed on the guess that its joiner never came (`guessedFreeAt`; a
  // full host is silent too): places a joiner sent there since found taken, until it is heard.
  int takenUnseen = 0;
  double guessedFreeAt = -1.0;
  bool bMatched = false;  // a matched waiting game is not matched again in this session
  bool bHeld = false;       // held when last looked at (what the index shows), and `rank`...
  bool bRankInherited = false;  // ...that of its address's record
  bool bRankFromAddress = false;  // ...its address's record (with `patience`)
  bool bHopped = false;  // the first session of its address after a no-show there, soon after
  mutable bool bPoolShared = false;  // its pool's index holds others, while it is filed there
  std::array<Sent, MAX_PLAYERS> sent{};  // players sent to it, oldest first (`pending` of them)
  std::array<uint64_t, MAX_PLAYERS> shown{};  // players its count showed, not yet gone...
  int showing = 0;                            // ...as many as that
  // Players sent to it when its count rose by fewer than were sent: which of them came, their
  // own feet tell (one found searching again never came; once only as many are left as came,
  // those came).
  std::array<uint64_t, MAX_PLAYERS> unsure{};
  int unsureCount = 0, unsureArrived = 0;

  void addSent(uint64_t player, double now) {
    if (pending == MAX_PLAYERS) dropSent(1);
    sent[size_t(pending++)] = {now, player};
  }
  // The oldest `count`.
  void dropSent(int count) {
    if (count <= 0) return;
    std::move(sent.begin() + count, sent.begin() + pending, sent.begin());
    pending -= count;
  }
  bool isSent(uint64_t player) const {
    const auto end = sent.begin() + pending;
    return std::find_if(sent.begin(), end, [player](const Sent& s) { return s.player == player; }) != end;
  }
  void removeSent(uint64_t player) {
    const auto end = sent.begin() + pending;
    const auto it = std::find_if(sent.begin(), end, [player](const Sent& s) { return s.player == player; });
    if (it == end) return;
    std::move(it + 1, end, it);
    --pending;
  }
};
