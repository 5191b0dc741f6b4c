#pragma once
// What the lobby's master server did since its last summary line.
#include <cstdint>

struct LobbyCounters {
  uint64_t registrations = 0, heartbeats = 0, matches = 0, withdrawals = 0, expired = 0;
  uint64_t read = 0;       // datagrams read (those within their sender's rate)
  uint64_t refused = 0;    // over the per-address or total limit of games
  uint64_t invalid = 0;    // malformed datagrams and implausible values
  uint64_t throttled = 0;  // over the address's request rate
  uint64_t held = 0;       // hosts that players of several addresses failed to join
  uint64_t failedJoins = 0;  // joiners that came back as a join fails
  uint64_t resent = 0;       // matches sent again to a player that asked again
  uint64_t evicted = 0;      // players and records forgotten to make room in a full table...
  uint64_t evictedPlayers = 0, evictedGames = 0, evictedAddresses = 0;  // ...in each table
};
