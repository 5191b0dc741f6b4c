#pragma once
// The stand-in master server's matching, without sockets: each received datagram goes to
// `receive`, the timer to `tick`; both return the replies to send. Games are known by the
// address and port their heartbeats come from (the game keeps its port from one session to the
// next, so a new session replaces its own earlier entry) and are forgotten after `expiry`
// seconds of silence or on WITHDRAW.
//
// Matching: a waiting game (registered, not hosting, not "Ignore ongoing games") joins a hosted
// game with room for it, else it is paired with a compatible waiting game, the one with the
// better record (else the one that waited longer) hosting. Games match when their game names
// and versions agree and both are friends games with the same keyword (compared without case)
// or both are not. Location, language and search range are carried but not used. Addresses are
// written as the game reads them, and each reply leaves from the lobby address its receiver
// sent to.
//
// A host gets no more players than it shows it takes: players sent to it count against its
// places until a rise in its count shows them, their WITHDRAW comes, or a hosting heartbeat
// SHOW_TIME after the send still does not show them (a player that never came, or one a full,
// silent host took). A player its count showed counts in its game until it withdraws or starts
// a new session, however long it plays: a count unchanged as one leaves shows another came.
//
// A match the player never saw is sent again: a waiting game of the matched session that asks
// again while its partner still waits for it (LobbyJudge::canResend) gets the same match, and so
// does its peer. Whom the lobby blames, and how doubt, credit, holds and keeping apart follow
// from players' feet, is LobbyJudge's; a place a joiner leaves goes to the best waiting game at
// once.
//
// What the failures say ranks a game: hosts with room, and waiting games to pair, are offered
// best record first (then in turn: a host least recently sent a player, a waiting game longest
// waiting), a doubted waiting game is paired only with one that has waited PATIENCE per step of
// doubt, a doubted waiting game meets a doubted one first and takes a place at a host once it
// has waited PATIENCE per step of doubt beyond its first failure, and a doubted host takes no
// waiting game itself (they find it when nobody better has room); a held game is sent nobody.
// Holds and memories are per game (address and port); only the shares are per address. Full tables of players and records make room by forgetting their oldest
// entry that counts against no game or address (else its oldest), counted per table in the summary.
//
// It faces the open internet: every heartbeat value is checked before it is believed, each
// source address has a share of the registry and a token bucket of requests, and a request
// costs O(log n) of the registry (open games are indexed by what they match on; a match looks
// at no more than CANDIDATES games of its pool). The log has a bound per minute (LobbyLog).
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FlatMap.h"
#include "LobbyCounters.h"
#include "LobbyGame.h"
#include "LobbyJudge.h"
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
  // (also the most players remembered with their last match, and hosts with their failures)
};

class MasterServer {
  struct Pool;

public:
  using Limits = MasterServerLimits;
  // What happened since the last summary line.
  using Counters = LobbyCounters;
  struct Outgoing {
    NetAddress to;
    std::vector<uint8_t> bytes;
    uint32_t fromIp = 0;  // the lobby address to send from; 0: the one the route gives
  };
  static constexpr int MAX_PLAYERS = LobbyGame::MAX_PLAYERS;
  using Game = LobbyGame;
  static constexpr size_t DATAGRAM_LIMIT = 512;  // longer datagrams are no request of ours
  static constexpr double SUMMARY_INTERVAL = 60.0;
  // The game's own times (LobbyJudge), and matching's. A waiting game silent for longer (two
  // asks lost) is not paired.
  static constexpr double MATCH_TIME = LobbyJudge::MATCH_TIME;
  static constexpr double JOIN_FAILED_BY = LobbyJudge::JOIN_FAILED_BY;
  static constexpr double REJOIN_HOLD = LobbyJudge::REJOIN_HOLD;
  static constexpr double HOP_TIME = LobbyJudge::HOP_TIME;
  static constexpr int OWN_RANK_FORGIVEN = LobbyJudge::OWN_RANK_FORGIVEN;
  static constexpr double ASK_SILENCE = 5.0;
  // A game is paired with a doubted one, or joins a doubted host when nobody better is there,
  // once it has waited this long per step of the other's doubt (a failure costs ~13 s).
  static constexpr double PATIENCE = 4.0;
  // An honest host shows its player within this (the join, then its heartbeat a second later):
  // one that has not is offered as if a step more doubted.
  static constexpr double SHOW_SOON = 4.0;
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
  // For tests: every entry of the pools' indexes names a registered game where it stands (a
  // waiting game by its registration, a host with room by its turn) and knows whether others
  // share its pool, and every such game is indexed; the joiners waiting for a host's heartbeat are
  // kept for registered hosts only.
  bool isIndexSound() const;

  // True when every value of a heartbeat lies within what the game sends.
  static bool isPlausible(const MasterServerDatagram::Heartbeat& h);
  // Games match when their pools are equal: game name, version, friends game and keyword.
  static std::string poolOf(const MasterServerDatagram::Heartbeat& h);

private:
  // The open games of one pool, best rank first: waiting ones by registration time, hosts with
  // room by turn.
  using Ranked = std::tuple<int, double, uint64_t>;
  struct Pool {
    std::set<Ranked> waiting;
    std::set<Ranked> hosts;
  };
  static size_t openIn(const Pool& pool) { return pool.waiting.size() + pool.hosts.size(); }
  void keepCompany(const Pool& pool, bool bCompany);
  // Where a game stands in the index of its pool.
  struct IndexEntry {
    double registeredAt = 0.0, offeredAt = 0.0;
    int rank = 0;
    bool bWaiting = false, bRoom = false;
  };
  void onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to, double now,
                   std::vector<Outgoing>& out);
  Game* admit(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to, bool& bNew,
              std::vector<Outgoing>& out);
  void refuse(NetAddress from, uint32_t to, const MasterServerDatagram::Heartbeat& h, const char* text,
              std::vector<Outgoing>& out);
  void sendRegistered(NetAddress to, uint32_t from, std::vector<Outgoing>& out) const;
  void logRegistration(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now);
  void onWithdraw(NetAddress from, double now, std::vector<Outgoing>& out);
  void forget(uint64_t key);
  IndexEntry indexEntryOf(const Game& g) const;
  void index(uint64_t key, const Game& g);
  void unindex(uint64_t key, const Game& g) { unindex(key, g.pool, indexEntryOf(g)); }
  void unindex(uint64_t key, const std::string& poolName, const IndexEntry& e);
  void match(uint64_t key, double now, std::vector<Outgoing>& out);
  uint64_t pickHost(uint64_t player, const std::string& poolName, double now, bool& bKeptFrom);
  uint64_t pickWaiting(uint64_t other, const std::string& poolName, double now, bool bPairing, int fromRank = 0) const;
  bool mayPair(uint64_t aKey, const Game& a, uint64_t bKey, const Game& b, double now) const;
  uint64_t pickRetry(uint64_t key, const Game& g, double now) const;
  static int patienceRank(const Game& g);
  void joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out);
  void pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out);
  void resend(uint64_t key, Game& g, const LobbyPlayer& p, double now, std::vector<Outgoing>& out);
  void refile(uint64_t key, double now);
  bool isWaiting(const Game& g) const;
  int freePlaces(const Game& g) const;
  void unsend(uint64_t host, uint64_t player);
  void sendMatch(const Game& self, NetAddress to, bool bHost, NetAddress peer, const Game& peerGame,
                 std::vector<Outgoing>& out);
  static void send(NetAddress to, uint32_t from, const MasterServerDatagram::Reply& reply, std::vector<Outgoing>& out);
  static uint64_t keyOf(NetAddress a);
  static NetAddress addressOf(uint64_t key);
  static uint32_t ipOf(uint64_t key) { return uint32_t(key >> 16); }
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
  RequestBuckets buckets;
  double nextPrune = 0.0;
  double nextSummary = -1.0;
  Counters counted;
  std::vector<std::string> logLines;
  LobbyLog lines{[this](const std::string& line) { logLines.push_back(line); }};
  LobbyJudge judge;
};
