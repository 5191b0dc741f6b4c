#pragma once
// The stand-in master server's matching, without sockets: each received datagram goes to
// `receive`, the timer to `tick`; both return the replies to send. Games are known by the
// address their heartbeats come from and are forgotten after `expiry` seconds of silence or
// on WITHDRAW.
//
// Matching: a waiting game (registered, not hosting, not "Ignore ongoing games") joins a hosted
// game with room for it, else it is paired with another waiting game, the one that waited
// longer hosting. Games match when their game names and versions agree and both are friends
// games with the same keyword (compared without case) or both are not. Location, language and
// search range are carried but not used. Addresses are written as the game reads them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/MasterServerDatagram.h"
#include "net/NetAddress.h"

class MasterServer {
public:
  struct Outgoing {
    NetAddress to;
    std::vector<uint8_t> bytes;
  };
  struct Game {
    MasterServerDatagram::Heartbeat heartbeat;
    double registeredAt = 0.0;
    double lastHeard = 0.0;
    bool bMatched = false;      // a matched waiting game is not matched again...
    double matchedUntil = 0.0;  // ...unless it still waits after this (the match was lost)
    int pending = 0;            // players matched into this host since its last heartbeat
  };

  MasterServer(double interval, double expiry) : interval(interval), expiry(expiry) {}

  std::vector<Outgoing> receive(const uint8_t* bytes, size_t length, NetAddress from, double now);
  std::vector<Outgoing> tick(double now);
  const std::map<uint64_t, Game>& games() const { return registry; }
  // Lines of log text (registrations, matches, errors), taken by the caller.
  std::vector<std::string> takeLog();

  static bool compatible(const MasterServerDatagram::Heartbeat& a, const MasterServerDatagram::Heartbeat& b);

private:
  void onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now, std::vector<Outgoing>& out);
  void matchWaiting(double now, std::vector<Outgoing>& out);
  bool isWaiting(const Game& g, double now) const;
  int freePlaces(const Game& g) const;
  void sendMatch(NetAddress to, bool bHost, NetAddress peer, const Game& peerGame, std::vector<Outgoing>& out);
  static void send(NetAddress to, const MasterServerDatagram::Reply& reply, std::vector<Outgoing>& out);
  static uint64_t keyOf(NetAddress a);
  static NetAddress addressOf(uint64_t key);
  void log(const std::string& line) { logLines.push_back(line); }

  double interval;
  double expiry;
  std::map<uint64_t, Game> registry;
  std::vector<std::string> logLines;
};
