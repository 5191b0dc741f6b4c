#pragma once
// Who meets whom, apart from the registry and the protocol: the index of open games of each pool
// (waiting games by registration time, hosts with room by turn, best rank first) and the choices
// made on it, with the judgement's (LobbyJudge) verdicts on who may meet whom.
//
// A waiting game joins the best host of its pool, or pairs with the best waiting game there
// when that pair has the better record (a pair is as good as its worse side); a host with room
// and a clean record takes the best clean waiting games. A doubted waiting game meets a doubted
// one first (a ghost then costs the honest nothing) and takes a place at a host once it has
// waited PATIENCE per step of doubt beyond its first failure; a game is paired with a doubted one
// once it has waited PATIENCE per step of the other's doubt; a doubted host takes no waiting game
// itself (they find it when nobody better has room); a held game is sent nobody. An honest host
// shows its player within SHOW_SOON: one that has not is offered as if a step more doubted. Two
// games paired: the one with the better record hosts (a held one never, when the other is not),
// else, and always when both are doubted, the one that waited longer. Each choice is a look-up in
// the game's pool, at no more than CANDIDATES games.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "FlatMap.h"
#include "LobbyGame.h"
#include "LobbyJudge.h"

class LobbyMatcher {
public:
  using Games = FlatMap<LobbyGame>;
  // A waiting game silent for longer (two asks lost) is not paired.
  static constexpr double ASK_SILENCE = 5.0;
  // A failure costs ~13 s: a game waits this long per step of the other's doubt.
  static constexpr double PATIENCE = 4.0;
  static constexpr double SHOW_SOON = 4.0;
  static constexpr int CANDIDATES = 16;

  // What a waiting game is to do: join a host, pair with a waiting game, or wait.
  struct Choice {
    enum Kind { WAIT, JOIN, PAIR } kind = WAIT;
    uint64_t other = 0;  // the host it joins, or its partner
  };
  // Where a game stands in the index of its pool.
  struct IndexEntry {
    double registeredAt = 0.0, offeredAt = 0.0;
    int rank = 0;
    bool bWaiting = false, bRoom = false;
  };

  LobbyMatcher(Games& games, const LobbyJudge& judge) : games(games), judge(judge) {}

  static bool isWaiting(const LobbyGame& g) { return !g.heartbeat.bHosting && !g.heartbeat.bDoNotMatch && !g.bMatched; }
  static int freePlaces(const LobbyGame& g) {
    return g.heartbeat.bHosting && !g.bHeld ? g.heartbeat.maxPlayers - g.heartbeat.clients - g.pending - g.takenUnseen : 0;
  }
  static IndexEntry entryOf(const LobbyGame& g) { return {g.registeredAt, g.offeredAt, g.rank, isWaiting(g), freePlaces(g) > 0}; }

  // The index: a game is filed where its entry says, and taken out with the entry it was filed with.
  void index(uint64_t key, const LobbyGame& g);
  void unindex(uint64_t key, const LobbyGame& g) { unindex(key, g.pool, entryOf(g)); }
  void unindex(uint64_t key, const std::string& poolName, const IndexEntry& e);
  size_t hostsWithRoom() const;
  // Every entry names a registered game where it stands and knows whether others share its pool,
  // and every open game is indexed.
  bool isSound() const;

  Choice forWaiting(uint64_t key, double now);
  // The next waiting game a clean host with room takes (0: none).
  uint64_t joinerFor(uint64_t host, double now) const;
  // Which of two waiting games to be paired hosts.
  uint64_t hostOfPair(uint64_t a, uint64_t b, double now) const;

private:
  using Ranked = std::tuple<int, double, uint64_t>;
  struct Pool {
    std::set<Ranked> waiting;
    std::set<Ranked> hosts;
  };
  static size_t openIn(const Pool& pool) { return pool.waiting.size() + pool.hosts.size(); }
  void keepCompany(const Pool& pool, bool bCompany);
  uint64_t pickHost(uint64_t player, const std::string& poolName, double now, bool& bKeptFrom);
  uint64_t pickWaiting(uint64_t other, const std::string& poolName, double now, bool bPairing, int fromRank = 0) const;
  bool mayPair(uint64_t aKey, const LobbyGame& a, uint64_t bKey, const LobbyGame& b, double now) const;
  uint64_t pickRetry(uint64_t key, const LobbyGame& g, double now) const;
  static int patienceRank(const LobbyGame& g);

  Games& games;
  const LobbyJudge& judge;
  std::unordered_map<std::string, Pool> pools;
};
