#pragma once
// The stand-in master server's protocol, without sockets: each received datagram goes to
// `receive`, the timer to `tick`; both return the replies to send. Games are known by the
// address and port their heartbeats come from (the game keeps its port from one session to the
// next, so a new session replaces its own earlier entry) and are forgotten after `expiry`
// seconds of silence or on WITHDRAW.
//
// Who is matched with whom is LobbyMatcher's.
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
// It faces the open internet: every heartbeat value is checked before it is believed, each
// source address has a share of the registry and a token bucket of requests, and a request
// costs O(log n) of the registry (open games are indexed by what they match on; a match looks
// at no more than LobbyMatcher::CANDIDATES games of its pool). The log has a bound per minute
// (LobbyLog).
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FlatMap.h"
#include "LobbyCounters.h"
#include "LobbyGame.h"
#include "LobbyJudge.h"
#include "LobbyLog.h"
#include "LobbyMatcher.h"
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
  static constexpr double ASK_SILENCE = LobbyMatcher::ASK_SILENCE;
  static constexpr double PATIENCE = LobbyMatcher::PATIENCE;
  static constexpr double SHOW_SOON = LobbyMatcher::SHOW_SOON;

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
  void match(uint64_t key, double now, std::vector<Outgoing>& out);
  void joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out);
  void pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out);
  void resend(uint64_t key, Game& g, const LobbyPlayer& p, double now, std::vector<Outgoing>& out);
  void refile(uint64_t key, double now);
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
  LobbyMatcher matcher{registry, judge};
};
