#pragma once
// The lobby's judgement of players by their feet, driven by what the master server sees (matches,
// heartbeats, withdrawals, new sessions) and the time; it owns what it remembers of players
// (address and port), of games' failures and holds, and of addresses (AddressRecord).
//
// It blames only what it saw. A joiner that gives up on a hosted game (its WITHDRAW 8 s after
// its match, or back with a new session from its address and port within FAIL_WINDOW) whose count
// never showed it blames nobody: a join lost on either side and a host that takes nobody look
// the same; it is only kept from that host for REJOIN_HOLD (its address's other sessions too once
// a join of a second of them went unseen there meanwhile: one lost join says nothing of its
// neighbours behind one router), so such a host costs each player one trip. A count that showed
// the joiner come and dropped it before it left contradicts itself: that counts against the host.
// Two waiting games paired that
// did not meet blame nobody when each gave up as the game does: they are only kept apart; a side
// that did not (silent, gone to another port) failed its partner once a join of the match's last
// copy would have given up and the game tried again. A side heard from its own port past the
// match (asking on, or registering again) was alive and missed the match: no no-show. A hosted
// game's joiner that withdraws before a join gives up is judged by nobody (the game's heartbeat
// waits for a second without arrivals or departures and a full host is silent, so it may have come
// and gone; a lost registration looks the same): its place is free at once, which bounds what a
// troll's withdrawal costs. A paired game that withdraws sooner than the game gives up while its
// partner still tries is a no-show, from any port, unless it withdraws as an unanswered
// registration gives up (its partner is then kept from its address); so is a joiner whose address
// searches again from a new port while its host's count, heard since, shows nobody (where the host
// has been silent since, as a full host is, that only frees the place on a guess, taken back when
// a player sent there since does not get in, until the host is heard). A waiting game
// that asks on past its match (sent again while its partner waits: a join's time for a hosted
// game, a pair host's 5 s) never took it, or all its copies were lost: it is kept from that
// partner, and only the IGNORED_COUNTS_FROM-th such match in a row counts against it, when a
// paired partner gave up on it.
//
// What counts against a game counts against its address too, fading (AddressRecord), weighed by
// the witness's own record; a game's doubt ranks it (rank, in steps of 1/2 failure), a game whose
// failures from HOLD_FAILURES addresses weigh that much is held for HOST_HOLD, and a player is
// kept from the game and the address it failed with for REJOIN_HOLD. A session inherits its
// address's failures per meeting beyond ADDRESS_FORGIVEN until its own feet speak: in full when it
// is the first after a no-show of its address within HOP_TIME, else at most INHERITED_RANK_MAX.
// Its tables are bounded (the oldest entry that counts against nobody gives way).
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "AddressRecord.h"
#include "FlatMap.h"
#include "LobbyCounters.h"
#include "LobbyGame.h"
#include "LobbyLog.h"
#include "LobbyPlayer.h"

class LobbyJudge {
public:
  using Game = LobbyGame;
  using Player = LobbyPlayer;
  using Games = FlatMap<LobbyGame>;
  static constexpr int MAX_PLAYERS = LobbyGame::MAX_PLAYERS;
  // The game's own times. A paired host waits 5 s for its joiner: a side that asks again within
  // this gets its match again.
  static constexpr double MATCH_TIME = 5.0;
  // A joiner is in its host's game a second after a match it had at once (one that withdraws
  // sooner never came)...
  static constexpr double JOIN_TAKES = 1.0;
  // ...and asks the host for 3 s + 5 s after its match before it gives up (and withdraws): a
  // session that ended sooner than this, or later than JOIN_FAILED_BY after the match last went
  // out (it played a while), did not fail.
  static constexpr double JOIN_FAILS_AFTER = 7.5;
  static constexpr double JOIN_FAILED_BY = 10.0;
  // A paired host waits 5 s for its joiner.
  static constexpr double HOST_FAILS_AFTER = 4.5;
  // A game that never saw its registration answered registers three times, 3 s apart, and
  // withdraws 3 s after the last.
  static constexpr double REGISTRATION_WAIT = 3.0;
  static constexpr double REGISTRATION_GIVES_UP = REGISTRATION_WAIT - 0.5;
  static constexpr int MAX_RANK = 16;
  // A waiting game waits for its own doubt only beyond this (one failure, in steps of 1/2).
  static constexpr int OWN_RANK_FORGIVEN = 2;
  // What a match the game never took (it asked on past it) weighs against it.
  static constexpr double IGNORED_MATCH = 1.0;
  // Matches a game asked on past in a row (FAILURE_MEMORY apart at most, none stood by between)
  // before that counts.
  static constexpr int IGNORED_COUNTS_FROM = 3;
  static constexpr double FAIL_WINDOW = 30.0;
  // A joiner is in within 8 s, and the host's heartbeat comes a second later.
  static constexpr double SHOW_TIME = 10.0;
  // A host's count may show a player gone a little before the player's own WITHDRAW comes; a
  // player shown for less than this excuses no lost join.
  static constexpr double LEAVE_GRACE = 2.0;
  static constexpr int HOLD_FAILURES = 3;
  static constexpr double FAILURE_MEMORY = 600.0;  // failures older than this count no more
  static constexpr double HOST_HOLD = 60.0;
  static constexpr double REJOIN_HOLD = 120.0;
  // What an address's record says of its new sessions counts beyond this (in failures).
  static constexpr double ADDRESS_FORGIVEN = 1.0;
  // Below this many recent meetings, unseen joins of two sessions of an address to one game keep
  // its other sessions apart from that game too (a troll that changes its port).
  static constexpr double ADDRESS_MET = 1.0;
  // A new session's doubt from its address's record counts at most this until its first match;
  // the first session registered within HOP_TIME of a no-show of its address inherits all of it.
  static constexpr int INHERITED_RANK_MAX = 2;
  static constexpr int UNTRIED_PATIENCE_MAX = 2;
  static constexpr double HOP_TIME = 10.0;

  // `freePlace(host, player)`: `player` no longer takes a place at `host`; `refile(game, now)`: its
  // rank may have changed (the caller reranks it with `rerank`).
  LobbyJudge(Games& games, LobbyCounters& counted, LobbyLog& lines, size_t tracked,
             std::function<void(uint64_t, uint64_t)> freePlace, std::function<void(uint64_t, double)> refile);

  // Events. A new session of a known game (or its first): returns a host whose place a joiner of
  // its address held (0: none).
  uint64_t startSession(uint64_t key, Game& g, double now);
  // A waiting game of a matched session asking on past its match: its match is over; returns the
  // partner it let down (0: none), to be counted by `ignoredMatch` once it is filed again.
  uint64_t endIgnoredMatch(uint64_t key, Game& g);
  void ignoredMatch(uint64_t key, uint64_t letDown, double now);
  // A WITHDRAW; returns a host whose place it freed (0: none).
  uint64_t withdraw(uint64_t key, double now);
  // `risen`: how far a hosting heartbeat's count rose over what it showed; `clients`: the count.
  void hostBeat(uint64_t key, Game& g, int risen, int clients, double now);
  // What the count showed before this heartbeat counts players shown that left since.
  int leftSinceShown(uint64_t host, const Game& g) const;
  void joined(uint64_t joiner, uint64_t host, double now);
  void paired(uint64_t joiner, uint64_t host, double now);
  void resent(uint64_t key, double now);
  // Forgets what matters no more (a player is kept `expiry` after its holds ran out).
  void prune(double now, double expiry);
  // Judges the paired games due to have stood by their match (on the lobby's timer).
  void judgeSuspects(double now);

  // Queries for matching.
  void rerank(uint64_t key, Game& g, double now) const;
  bool isHeld(uint64_t key, double now) const;
  bool hasOwnFeet(uint64_t key, double now) const;
  bool wasFailedBy(uint64_t key, uint32_t ip, double now) const;
  bool wasFailedLately(uint64_t key, double now) const;
  bool mayReturn(uint64_t player, uint64_t host, double now) const;
  bool mayMeet(uint64_t a, uint64_t b, double now) const { return !isApart(a, b, now) && !isApart(b, a, now); }
  bool canResend(const Game& g, const Player& p, double now) const;
  const Player* player(uint64_t key) const { return players.find(key); }
  Player* player(uint64_t key) { return players.find(key); }

private:
  struct Failure {
    uint32_t ip = 0;
    double at = 0.0;
    double weight = 0.0;
  };
  // What partners' feet said of a game (address and port).
  struct HostRecord {
    std::array<Failure, 2 * HOLD_FAILURES> failures{};  // one per address, newest first
    double heldUntil = 0.0;
  };
  uint64_t judgeEarlierSession(uint64_t key, double now);
  uint64_t guessFree(uint64_t host, Game& g, uint64_t joiner, double since, double now);
  void takeGuessBack(uint64_t player, const Player& p, uint64_t host, double now);
  template <class Line>
  void countNoShow(uint64_t key, uint64_t peer, double now, Line&& line);
  void keepFromAddress(uint64_t player, uint32_t ip, double now);
  double addressApartSince(uint64_t player, uint64_t host, double now) const;
  void keepApart(uint64_t player, Player& p, uint64_t game, const char* why, double now);
  void judgeReturn(uint64_t key, Game& g, Player& p, double now);
  void judgePair(uint64_t player, Player& p, uint64_t partner, double now);
  void beUnsure(uint64_t host, Game& g, int arrived);
  void dropUnsure(uint64_t host, Game& g, uint64_t absent, double now);
  void creditArrival(uint64_t host, Game& g, uint64_t player, double now);
  void gaveUp(uint64_t player, Player& p, uint64_t host, double since, double now);
  void countFailure(uint64_t suspect, uint32_t ip, double weight, double now);
  AddressRecord& addressRecord(uint32_t ip, double now);
  double addressDoubt(uint32_t ip, double now) const;
  void creditMeeting(uint64_t joiner, uint64_t host, double now);
  void judgeWithdrawal(uint64_t key, Player& p, double now);
  void judgeNoShow(uint64_t key, const Player& p, double now);
  bool isHostedGame(uint64_t host, uint64_t joiner, double matchedAt) const;
  void keepFromUnseenHost(uint64_t player, Player& p, uint64_t host, double now);
  void hold(uint64_t host, HostRecord& record, double now);
  static double doubtOf(const HostRecord& record, double now);
  int rankOf(uint64_t key, const Game* g, double now, bool& bInherited, bool& bFromAddress, int* patience = nullptr) const;
  bool wasShown(uint64_t joiner, uint64_t host, double leftAt) const;
  bool isInGame(uint64_t player, uint64_t host) const;
  void credit(uint64_t host, Game& g, int count, double now);
  void review(uint64_t key, Game& g, int risen, double now);
  void recount(uint64_t host, Game& g, int clients, double now);
  void remember(uint64_t player, uint64_t peer, bool bJoiner, bool bPaired, double now);
  void endMatch(uint64_t player, Game& g, Player& p);
  double apartSince(uint64_t player, uint64_t host, double now) const;
  bool isApart(uint64_t player, uint64_t host, double now) const { return apartSince(player, host, now) != HUGE_VAL; }
  template <class V>
  V& insertWithin(FlatMap<V>& table, uint64_t key, const char* what, uint64_t& evictedHere, double now);
  // What a full table keeps longest: what counts against a game or an address.
  static double keptUntil(const Player& p);
  static bool matters(const Player& p, double now) { return now < keptUntil(p); }
  static bool matters(const HostRecord& r, double now) {
    return (r.failures[0].ip != 0 && r.failures[0].at + FAILURE_MEMORY > now);
  }
  static bool matters(const AddressRecord& a, double now) {
    return now < a.unseenUntil() || a.doubtAt(now) >= 0.5;
  }

  Games& games;
  LobbyCounters& counted;
  LobbyLog& lines;
  size_t tracked;
  std::function<void(uint64_t, uint64_t)> freePlace;
  std::function<void(uint64_t, double)> refile;
  FlatMap<Player> players;     // address and port of a player -> its last match
  FlatMap<HostRecord> hosts;   // address and port of a game -> its failures and hold
  FlatMap<AddressRecord> addresses;  // IPv4 address -> what its games did
  std::deque<std::pair<double, uint64_t>> suspects;  // when each is due to have stood by, oldest first
};
