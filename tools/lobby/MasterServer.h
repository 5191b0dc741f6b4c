#pragma once
// The stand-in master server's matching, without sockets: each received datagram goes to
// `receive`, the timer to `tick`; both return the replies to send. Games are known by the
// address their heartbeats come from and are forgotten after `expiry` seconds of silence or
// on WITHDRAW.
//
// Matching: a waiting game (registered, not hosting, not "Ignore ongoing games") joins a hosted
// game with room for it, else it is paired with the compatible game that has waited longest,
// the one that waited longer hosting. Games match when their game names and versions agree and
// both are friends games with the same keyword (compared without case) or both are not.
// Location, language and search range are carried but not used. Addresses are written as the
// game reads them.
//
// It faces the open internet: every heartbeat value is checked before it is believed, each
// source address has a share of the registry and a token bucket of requests, and a request
// costs O(log n) of the registry (open games are indexed by what they match on; a heartbeat
// that changes nothing of that touches no index).
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FlatMap.h"
#include "RequestBuckets.h"
#include "game/MasterServerDatagram.h"
#include "net/NetAddress.h"

// The shares of the registry and of the request rate (see MasterServer).
struct MasterServerLimits {
  int gamesPerAddress = 8;        // games registered from one IPv4 address
  int games = 20000;              // games registered in all
  double requestsPerSecond = 10;  // datagrams taken from one address, on average...
  double requestBurst = 40;       // ...and at once
  size_t trackedAddresses = 65536;  // addresses with a request bucket; more are turned away
};

class MasterServer {
public:
  using Limits = MasterServerLimits;
  // What happened since the last summary line.
  struct Counters {
    uint64_t registrations = 0, heartbeats = 0, matches = 0, withdrawals = 0, expired = 0;
    uint64_t refused = 0;    // over the per-address or total limit of games
    uint64_t invalid = 0;    // malformed datagrams and implausible values
    uint64_t throttled = 0;  // over the address's request rate
  };
  struct Outgoing {
    NetAddress to;
    std::vector<uint8_t> bytes;
  };
  struct Game {
    MasterServerDatagram::Heartbeat heartbeat;
    std::string pool;  // what it matches on (poolOf)
    double registeredAt = 0.0;
    double lastHeard = 0.0;
    bool bMatched = false;      // a matched waiting game is not matched again...
    double matchedUntil = 0.0;  // ...unless it still waits after this (the match was lost)
    int pending = 0;            // players matched into this host since its last heartbeat
    double queuedAt = 0.0;      // time of its newest entry in the expiry queue
  };
  static constexpr int MAX_PLAYERS = 4;
  static constexpr size_t DATAGRAM_LIMIT = 512;  // longer datagrams are no request of ours
  static constexpr double SUMMARY_INTERVAL = 60.0;

  MasterServer(double interval, double expiry, Limits limits = Limits());

  std::vector<Outgoing> receive(const uint8_t* bytes, size_t length, NetAddress from, double now);
  std::vector<Outgoing> tick(double now);
  using Registry = FlatMap<Game>;
  const Registry& games() const { return registry; }
  const Counters& counters() const { return counted; }
  // Lines of log text (registrations, matches, summaries), taken by the caller.
  std::vector<std::string> takeLog();

  // True when every value of a heartbeat lies within what the game sends.
  static bool isPlausible(const MasterServerDatagram::Heartbeat& h);
  // Games match when their pools are equal: game name, version, friends game and keyword.
  static std::string poolOf(const MasterServerDatagram::Heartbeat& h);

private:
  // The open games of one pool: waiting ones by registration time, hosts with room.
  struct Pool {
    std::set<std::pair<double, uint64_t>> waiting;
    std::set<uint64_t> hosts;
  };
  void onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now, std::vector<Outgoing>& out);
  void refuse(NetAddress from, const MasterServerDatagram::Heartbeat& h, const char* text, std::vector<Outgoing>& out);
  void forget(uint64_t key);
  void index(uint64_t key, const Game& g);
  void unindex(uint64_t key, const Game& g);
  void unindex(uint64_t key, const std::string& pool, double registeredAt);
  void match(uint64_t key, double now, std::vector<Outgoing>& out);
  void joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out);
  void pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out);
  bool isWaiting(const Game& g) const;
  int freePlaces(const Game& g) const;
  void sendMatch(NetAddress to, bool bHost, NetAddress peer, const Game& peerGame, std::vector<Outgoing>& out);
  static void send(NetAddress to, const MasterServerDatagram::Reply& reply, std::vector<Outgoing>& out);
  static uint64_t keyOf(NetAddress a);
  static NetAddress addressOf(uint64_t key);
  void summarize(double now);
  void queueForExpiry(uint64_t key, Game& g, double at);
  void expire(double now);
  void log(std::string line) { logLines.push_back(std::move(line)); }

  double interval;
  double expiry;
  Limits limits;
  Registry registry;
  std::unordered_map<std::string, Pool> pools;
  // Games to look at for expiry, by the time they were queued (`now` never goes back). A game is
  // queued again at most every quarter of `expiry`, so most heartbeats touch no queue; an entry
  // older than its game's newest is skipped, and the queue is rebuilt when it outgrows the games.
  std::deque<std::pair<double, uint64_t>> expiryQueue;
  std::unordered_map<uint32_t, int> gamesPerIp;
  RequestBuckets buckets;
  double nextPrune = 0.0;
  double nextSummary = -1.0;
  Counters counted;
  std::vector<std::string> logLines;
};
