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
// game reads them, and each reply leaves from the lobby address its receiver sent to.
//
// A host gets no more players than it shows it takes: players sent to it count against its
// places until a rise in its count shows them. A hosting heartbeat that still does not show a
// player sent more than SHOW_TIME ago holds the host's address: it is sent nobody for
// HOST_HOLD. A player is not matched again, for REJOIN_HOLD, with the address of the game it
// was last matched with, unless that game showed it arrived (its join may have failed).
//
// It faces the open internet: every heartbeat value is checked before it is believed, each
// source address has a share of the registry and a token bucket of requests, and a request
// costs O(log n) of the registry (open games are indexed by what they match on; a match looks
// at no more than CANDIDATES games of its pool). The log has a bound per minute (LobbyLog).
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FlatMap.h"
#include "LobbyLog.h"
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
  // (also the most addresses remembered as held hosts, and as players with their last match)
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
    uint64_t held = 0;       // hosts whose count did not show the players sent to them
  };
  struct Outgoing {
    NetAddress to;
    std::vector<uint8_t> bytes;
    uint32_t fromIp = 0;  // the lobby address to send from; 0: the one the route gives
  };
  static constexpr int MAX_PLAYERS = 4;
  // A player sent to a host, not yet shown in its count.
  struct Sent {
    double at = 0.0;
    uint64_t player = 0;
  };
  struct Game {
    MasterServerDatagram::Heartbeat heartbeat;
    std::string pool;  // what it matches on (poolOf)
    double registeredAt = 0.0;
    double lastHeard = 0.0;
    bool bMatched = false;      // a matched waiting game is not matched again...
    double matchedUntil = 0.0;  // ...unless it still waits after this (the match was lost)
    std::array<Sent, MAX_PLAYERS> sent{};  // players sent to it, oldest first...
    int pending = 0;                       // ...as many as that
    double heldUntil = 0.0;  // sent nobody before this (its count did not show its players)
    bool bHeld = false;      // held when last looked at (what the index shows)
    uint32_t lobbyIp = 0;    // the lobby address its heartbeats are sent to
    double queuedAt = 0.0;   // time of its newest entry in the expiry queue
  };
  static constexpr size_t DATAGRAM_LIMIT = 512;  // longer datagrams are no request of ours
  static constexpr double SUMMARY_INTERVAL = 60.0;
  // A joiner connects 3 s after its match and gives up 5 s later; a host's heartbeat comes a
  // second after a join. A hosting heartbeat later than this that does not show a player sent
  // to it holds the host.
  static constexpr double SHOW_TIME = 8.0;
  // A player sent longer ago than this is let go without a verdict: the host was silent all
  // that time, as a full host is (until then the player counts against its places).
  static constexpr double SHOW_WINDOW = 20.0;
  static constexpr double HOST_HOLD = 60.0;
  static constexpr double REJOIN_HOLD = 120.0;
  static constexpr int CANDIDATES = 16;

  MasterServer(double interval, double expiry, Limits limits = Limits());

  // `to` is the lobby's address the datagram was sent to (0: not known; replies leave from
  // whatever address the route gives).
  std::vector<Outgoing> receive(const uint8_t* bytes, size_t length, NetAddress from, double now, uint32_t to = 0);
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
  struct LastMatch {
    uint64_t game = 0;  // the game a player's address was last matched with...
    double until = 0.0;  // ...remembered until then
  };
  void onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to, double now,
                   std::vector<Outgoing>& out);
  void refuse(NetAddress from, uint32_t to, const MasterServerDatagram::Heartbeat& h, const char* text,
              std::vector<Outgoing>& out);
  void forget(uint64_t key);
  void index(uint64_t key, const Game& g);
  void unindex(uint64_t key, const Game& g);
  void unindex(uint64_t key, const std::string& pool, double registeredAt);
  void match(uint64_t key, double now, std::vector<Outgoing>& out);
  uint64_t pickHost(uint64_t player, const std::string& poolName, double now);
  uint64_t pickWaiting(uint64_t other, const std::string& poolName, double now) const;
  void joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out);
  void pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out);
  bool isWaiting(const Game& g) const;
  int freePlaces(const Game& g) const;
  int review(uint64_t key, Game& g, int risen, double now);
  void hold(uint64_t key, Game& g, double now);
  bool isHeld(uint64_t key, const Game& g, double now) const;
  static void addSent(Game& host, uint64_t player, double now);
  static void dropSent(Game& host, int count);
  void remember(uint64_t player, uint64_t game, double now);
  void forgetMatch(uint64_t player, uint64_t game);
  bool remembers(uint64_t player, uint64_t game, double now) const;
  bool mayMeet(uint64_t a, uint64_t b, double now) const { return !remembers(a, b, now) && !remembers(b, a, now); }
  void sendMatch(const Game& self, NetAddress to, bool bHost, NetAddress peer, const Game& peerGame,
                 std::vector<Outgoing>& out);
  static void send(NetAddress to, uint32_t from, const MasterServerDatagram::Reply& reply, std::vector<Outgoing>& out);
  static uint64_t keyOf(NetAddress a);
  static NetAddress addressOf(uint64_t key);
  static uint64_t ipOf(uint64_t key) { return key >> 16; }
  void summarize(double now);
  void queueForExpiry(uint64_t key, Game& g, double at);
  void expire(double now);
  void prune(double now);
  void log(const char* kind, double now, const std::string& line) { lines.write(kind, line, now); }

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
  FlatMap<double> heldAddresses;     // IPv4 address -> its hosts are sent nobody until then
  FlatMap<LastMatch> lastMatches;    // IPv4 address of a player -> its last match
  RequestBuckets buckets;
  double nextPrune = 0.0;
  double nextSummary = -1.0;
  Counters counted;
  std::vector<std::string> logLines;
  LobbyLog lines{[this](const std::string& line) { logLines.push_back(line); }};
};
