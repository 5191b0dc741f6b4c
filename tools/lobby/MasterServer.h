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
// again within MATCH_TIME (the game asks every 2 s while it waits) gets the same match, and so
// does its peer. Games are judged by their partners' feet: a joiner that comes back (a new
// session from its address and port) within FAIL_WINDOW, having given up when a join gives up
// (its WITHDRAW came 8 s after its match; without one, only a joiner its host's count showed:
// another may have stalled or lost its match, and be retrying its registration), failed to join,
// unless its host's count rose to show it and did not fall while it was there (a fall less
// than LEAVE_GRACE before its WITHDRAW or return, or after a join would have given up, is its
// leaving: a WITHDRAW can come late or not at all); a paired host
// that comes back having given up when a host does (5 s), its joiner never shown, failed with
// its joiner. Only a player the lobby matched, back from its own address and port, is judged.
// A joiner that failed at a host whose count, shortly before its match or since, showed a player
// of another address arrive, and still shows it LEAVE_GRACE later, lost its join on its own side:
// that costs only the joiner (the host is neither blamed nor kept from it), once per REJOIN_HOLD.
// A player is not sent again, for REJOIN_HOLD, to the game it failed with (an undoubted one
// is, after JOIN_FAILED_BY, when that is the only host and nobody waits to pair; two undoubted
// waiting games that failed with each other, both giving up as the game does, a lost join, are
// paired again when the one asking has nobody else to meet). A game also
// counts against itself by asking on past its match time (it never took its match), and by
// withdrawing, unshown, sooner than the game gives up while its partner (the waiting game it was
// paired with, or the game it was sent to join) still tries: a no-show, from any port (a joiner
// that could have come and left before its host spoke is judged by the host's next heartbeat: one
// soon after shows it left; a host holds as many such leavers as it has places, forgiving the
// oldest of more). A place a joiner leaves goes to the best waiting game at once.
//
// A record follows its address (AddressRecord): what counts against a game counts against its
// address too, fading, and meetings with other addresses' games count for it, by whom they were
// with. A session inherits its address's failures per meeting beyond ADDRESS_FORGIVEN as its
// doubt until its own feet speak (it met another address's game, or stood by a match, lately):
// in full when it is the first session after a no-show of its address within HOP_TIME (and it
// is then never paired with another game of that address), else, until its first match, at
// most INHERITED_RANK_MAX. A joiner sent to a host that neither withdraws nor comes back, its
// host's count never showing it by SHOW_TIME (a count that did not fall for a shown player's
// WITHDRAW shows another arrived), is a no-show too, unless that host is doubted. A joiner that gave up on a host keeps its address's other sessions
// from it while they meet nobody. A host is not given a game of an address that failed it,
// unless that game's own feet have spoken (it may then find the host, and be given it). A failure weighs 1 / (1 + the doubt of its witness's
// address).
//
// What the failures say ranks a game: hosts with room, and waiting games to pair, are offered
// best record first (then in turn: a host least recently sent a player, a waiting game longest
// waiting), a doubted waiting game is paired only with one that has waited PATIENCE per step of
// doubt, a doubted waiting game meets a doubted one first and takes a place at a host once it
// has waited PATIENCE per step of doubt beyond its first failure, and a doubted host takes no
// waiting game itself (they find it when nobody better has room). A failure weighs 1, or 1/2 when the player failed with another game a moment before
// (either may be the cause); one address counts once per game, at its heaviest. A game whose
// failures weigh HOLD_FAILURES, none of its joiners staying in between, is held: it is sent
// nobody for HOST_HOLD. Holds and memories are per game (address and port); only the shares
// are per address. Full tables of players and records make room by forgetting their oldest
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

#include "AddressRecord.h"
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
  // (also the most players remembered with their last match, and hosts with their failures)
};

class MasterServer {
  struct Pool;

public:
  using Limits = MasterServerLimits;
  // What happened since the last summary line.
  struct Counters {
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
    // What a heartbeat reads, together.
    double registeredAt = 0.0;  // the start of its session
    double lastHeard = 0.0;
    double queuedAt = 0.0;    // time of its newest entry in the expiry queue
    double offeredAt = 0.0;   // its turn: when it was last sent a player (registered, until then)
    uint32_t lobbyIp = 0;     // the lobby address its heartbeats are sent to
    int rank = 0;             // its doubt, in steps of 1/2 failure (see bHeld)...
    int patience = 0;               // ...and the steps a clean game waits before it is paired with it
    int pending = 0;                // players sent to it (`sent`)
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
  };
  static constexpr size_t DATAGRAM_LIMIT = 512;  // longer datagrams are no request of ours
  static constexpr double SUMMARY_INTERVAL = 60.0;
  // The game's own times. A paired host waits 5 s for its joiner: a side that asks again
  // within this gets its match again.
  static constexpr double MATCH_TIME = 5.0;
  // A joiner connects to its host 3 s after its match...
  static constexpr double CONNECT_DELAY = 3.0;
  // (It is in its host's game a second after a match it had at once, and may leave as soon: one
  // that withdraws sooner never came.)
  static constexpr double JOIN_TAKES = 1.0;
  // ...and asks the host for 3 s + 5 s after its match before it gives up (and withdraws): a
  // session that ended sooner than this, or later than JOIN_FAILED_BY after the match last went
  // out (it played a while), did not fail.
  static constexpr double JOIN_FAILS_AFTER = 7.5;
  static constexpr double JOIN_FAILED_BY = 10.0;
  // A paired host waits 5 s for its joiner.
  static constexpr double HOST_FAILS_AFTER = 4.5;
  // A waiting game silent for longer (two asks lost) is not paired.
  static constexpr double ASK_SILENCE = 5.0;
  // A game is paired with a doubted one, or joins a doubted host when nobody better is there,
  // once it has waited this long per step of the other's doubt (a failure costs ~13 s).
  static constexpr double PATIENCE = 4.0;
  static constexpr int MAX_RANK = 16;
  // A waiting game waits for its own doubt only beyond this (one failure, in steps of 1/2).
  static constexpr int OWN_RANK_FORGIVEN = 2;
  // What a match the game never took (it asked on past MATCH_TIME) weighs against it.
  static constexpr double IGNORED_MATCH = 1.0;
  static constexpr double FAIL_WINDOW = 30.0;
  // A joiner is in within 8 s, and the host's heartbeat comes a second later.
  static constexpr double SHOW_TIME = 10.0;
  // A host's count may show a player gone a little before the player's own WITHDRAW comes.
  static constexpr double LEAVE_GRACE = 2.0;
  // An honest host shows its player within this (the join, then its heartbeat a second later):
  // one that has not is offered as if a step more doubted.
  static constexpr double SHOW_SOON = 4.0;
  static constexpr int HOLD_FAILURES = 3;
  static constexpr double FAILURE_MEMORY = 600.0;  // failures older than this count no more
  static constexpr double HOST_HOLD = 60.0;
  static constexpr double REJOIN_HOLD = 120.0;
  static constexpr int CANDIDATES = 16;
  // What an address's record says of its new sessions counts beyond this (in failures).
  static constexpr double ADDRESS_FORGIVEN = 1.0;
  // Below this many recent meetings, one player's failure keeps its address's other sessions
  // apart from that game too (a troll that changes its port).
  static constexpr double ADDRESS_MET = 1.0;
  // A new session's doubt from its address's record counts at most this (in steps of 1/2
  // failure: one failure, which it is forgiven when it takes a place at a host, while an
  // undoubted game waits 8 s before it is paired with it): it lasts only until the session's
  // own feet speak.
  // The first session registered within HOP_TIME of a no-show of its address (a troll taking a
  // new port) inherits all of it.
  static constexpr int INHERITED_RANK_MAX = 2;
  static constexpr int UNTRIED_PATIENCE_MAX = 2;
  static constexpr double HOP_TIME = 10.0;
  // The addresses a player remembers as having failed it (the oldest gives way).
  static constexpr int KEPT_ADDRESSES = 6;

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
  // A player (address and port) after a match.
  struct Player {
    uint64_t peer = 0;         // the game of its current match (0: none)...
    double matchedAt = 0.0;    // ...matched then...
    double lastSentAt = 0.0;   // ...its match last sent then...
    bool bJoiner = false;      // ...to join it (else to host it)...
    bool bPaired = false;      // ...a waiting game paired with it (else a hosted game)
    bool bEnded = false;       // its session ended (WITHDRAW)...
    double endedAt = 0.0;      // ...then
    uint64_t shownBy = 0;      // the host whose count showed it arrived (0: none)...
    double shownAt = 0.0;      // ...then...
    bool bStays = false;       // ...whose game it is still in, its match judged (FAIL_WINDOW passed)...
    bool bUnshown = false;     // ...and whose count later fell below it while it had not left...
    double unshownAt = 0.0;    // ...then
    uint64_t lostWith = 0;     // the host it last lost a join to on its own side...
    double lostAt = 0.0;       // ...then
    uint64_t apartFrom = 0;    // a game it failed with...
    double apartUntil = 0.0;   // ...is not offered to it before this
    double metAt = -1.0;       // when it last met a game of another address
    double stoodAt = -1.0;     // when it last stood by a match as the game does (no no-show)
    bool bAbsent = false;      // its current match was judged a no-show
    uint64_t suspectedBy = 0;    // a paired game that gave up on it, while it had not...
    double suspectedSince = 0.0;  // ...since the match then
    struct Kept {
      uint32_t ip = 0;
      double until = 0.0;
    };
    std::array<Kept, KEPT_ADDRESSES> failedBy{};  // addresses whose games failed it, kept from it until then
  };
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
  bool wasFailedLately(uint64_t key, double now) const;
  bool wasFailedBy(uint64_t key, uint32_t ip, double now) const;
  bool hasOwnFeet(uint64_t key, double now) const;
  static int patienceRank(const Game& g);
  void joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out);
  void pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out);
  bool canResend(const Game& g, const Player& p, double now) const;
  void resend(uint64_t key, Game& g, Player& p, double now, std::vector<Outgoing>& out);
  uint64_t startSession(uint64_t key, Game& g, double now);
  uint64_t judgeEarlierSession(uint64_t key, double now);
  template <class Line>
  void countNoShow(uint64_t key, uint64_t peer, double now, Line&& line);
  void keepFromAddress(uint64_t player, uint32_t ip, double now);
  bool isLostOnItsSide(uint64_t joiner, const Player& p, double now) const;
  bool tookOthers(uint64_t host, uint64_t joiner, double matchedAt, double now) const;
  void lostJoin(uint64_t player, Player& p, uint64_t host, double since, double now);
  void judgePair(uint64_t player, Player& p, uint64_t partner, double now);
  void judgeSuspects(double now);
  void beUnsure(uint64_t host, Game& g, int arrived);
  void dropUnsure(uint64_t host, Game& g, uint64_t absent, double now);
  void creditArrival(uint64_t host, Game& g, uint64_t player, double now);
  void judgeReturn(uint64_t key, Game& g, Player& p, double now);
  void failed(uint64_t player, Player& p, uint64_t suspect, double since, double now);
  void countFailure(uint64_t suspect, uint32_t ip, double weight, double now);
  AddressRecord& addressRecord(uint32_t ip, double now);
  double addressDoubt(uint32_t ip, double now) const;
  void creditMeeting(uint64_t joiner, uint64_t host, double now);
  void judgeWithdrawal(uint64_t key, Player& p, double now);
  void judgeNoShow(uint64_t key, const Player& p, double now);
  bool isHostedGame(uint64_t host, uint64_t joiner, double matchedAt) const;
  void keepAddressApart(uint32_t ip, uint64_t game, double now);
  void hold(uint64_t host, HostRecord& record, double now);
  static double doubtOf(const HostRecord& record, double now);
  int rankOf(uint64_t key, const Game* g, double now, bool& bInherited, bool& bFromAddress, int* patience = nullptr) const;
  void rerank(uint64_t key, Game& g, double now);
  void refile(uint64_t key, double now);
  bool wasShown(uint64_t joiner, uint64_t host, double leftAt) const;
  int leftSinceShown(uint64_t host, const Game& g) const;
  bool isInGame(uint64_t player, uint64_t host) const;
  void credit(uint64_t host, Game& g, int count, double now);
  void recount(uint64_t host, Game& g, int clients, double now);
  template <class V>
  V& insertWithin(FlatMap<V>& table, uint64_t key, const char* what, uint64_t& evictedHere, double now);
  // What a full table keeps longest: what counts against a game or an address.
  static double keptUntil(const Player& p);
  static bool matters(const Player& p, double now) { return now < keptUntil(p); }
  static bool matters(const HostRecord& r, double now) { return r.failures[0].ip != 0 && r.failures[0].at + FAILURE_MEMORY > now; }
  static bool matters(const AddressRecord& a, double now) { return now < a.apartUntil || a.doubtAt(now) >= 0.5; }
  bool isWaiting(const Game& g) const;
  int freePlaces(const Game& g) const;
  void review(uint64_t key, Game& g, int risen, double now);
  bool isHeld(uint64_t key, double now) const;
  static void addSent(Game& host, uint64_t player, double now);
  static void dropSent(Game& host, int count);  // the oldest `count`
  static void removeSent(Game& host, uint64_t player);
  static bool isSent(const Game& host, uint64_t player);
  void unsend(uint64_t host, uint64_t player);
  void remember(uint64_t player, uint64_t peer, bool bJoiner, bool bPaired, double now);
  void endMatch(uint64_t player, Game& g, Player& p);
  double apartSince(uint64_t player, uint64_t host, double now) const;
  bool isApart(uint64_t player, uint64_t host, double now) const { return apartSince(player, host, now) != HUGE_VAL; }
  bool mayReturn(uint64_t player, uint64_t host, double now) const;
  bool mayMeet(uint64_t a, uint64_t b, double now) const { return !isApart(a, b, now) && !isApart(b, a, now); }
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
  FlatMap<Player> players;     // address and port of a player -> its last match
  FlatMap<HostRecord> hosts;   // address and port of a host -> its failures and hold
  FlatMap<AddressRecord> addresses;  // IPv4 address -> what its games did
  RequestBuckets buckets;
  double nextPrune = 0.0;
  double nextSummary = -1.0;
  Counters counted;
  std::vector<std::string> logLines;
  LobbyLog lines{[this](const std::string& line) { logLines.push_back(line); }};
};
