#include "LobbyMatcher.h"

#include <algorithm>
#include <cmath>

void LobbyMatcher::index(uint64_t key, const LobbyGame& g) {
  const IndexEntry e = entryOf(g);
  if (!e.bWaiting && !e.bRoom) return;
  Pool& pool = pools[g.pool];
  const size_t before = openIn(pool);
  if (before == 1) keepCompany(pool, true);
  g.bPoolShared = before > 0;
  if (e.bWaiting) pool.waiting.emplace(e.rank, e.registeredAt, key);
  if (e.bRoom) pool.hosts.emplace(e.rank, e.offeredAt, key);
}

void LobbyMatcher::unindex(uint64_t key, const std::string& poolName, const IndexEntry& e) {
  if (!e.bWaiting && !e.bRoom) return;
  auto it = pools.find(poolName);
  if (it == pools.end()) return;
  if (e.bWaiting) it->second.waiting.erase({e.rank, e.registeredAt, key});
  if (e.bRoom) it->second.hosts.erase({e.rank, e.offeredAt, key});
  if (openIn(it->second) == 0) pools.erase(it);
  else if (openIn(it->second) == 1) keepCompany(it->second, false);
}

// The one game of `pool` has company in it (or no longer has).
void LobbyMatcher::keepCompany(const Pool& pool, bool bCompany) {
  const auto& [rank, at, key] = pool.waiting.empty() ? *pool.hosts.begin() : *pool.waiting.begin();
  if (const LobbyGame* g = games.find(key)) g->bPoolShared = bCompany;
}

size_t LobbyMatcher::hostsWithRoom() const {
  size_t hosting = 0;
  for (const auto& [name, pool] : pools) hosting += pool.hosts.size();
  return hosting;
}

bool LobbyMatcher::isSound() const {
  size_t entries = 0, open = 0;
  for (const auto& [name, pool] : pools) {
    for (const auto& [rank, at, key] : pool.waiting)
      if (const LobbyGame* g = games.find(key);
          !g || g->pool != name || !isWaiting(*g) || g->registeredAt != at || g->rank != rank)
        return false;
    for (const auto& [rank, at, key] : pool.hosts)
      if (const LobbyGame* g = games.find(key);
          !g || g->pool != name || freePlaces(*g) <= 0 || g->offeredAt != at || g->rank != rank)
        return false;
    entries += openIn(pool);
    for (const auto* filed : {&pool.waiting, &pool.hosts})
      for (const auto& [rank, at, key] : *filed)
        if (games.find(key)->bPoolShared != (openIn(pool) > 1)) return false;
  }
  games.forEach([&](uint64_t, const LobbyGame& g) { open += (isWaiting(g) ? 1 : 0) + (freePlaces(g) > 0 ? 1 : 0); });
  return entries == open;
}

// The choice of the waiting game `key`.
LobbyMatcher::Choice LobbyMatcher::forWaiting(uint64_t key, double now) {
  const LobbyGame& g = *games.find(key);
  if (!g.bPoolShared || !isWaiting(g)) return {};  // alone in its pool: nobody to meet
  // A doubted game meets a doubted one first: a ghost then costs the honest nothing. One
  // failure of its own (a lost join) does not make it so: it meets the best game waiting.
  const bool bDoubted = g.bRankFromAddress ? g.rank > 0 : g.rank > LobbyJudge::OWN_RANK_FORGIVEN;
  if (const uint64_t alike = bDoubted ? pickWaiting(key, g.pool, now, true, 1) : 0) return {Choice::PAIR, alike};
  // A doubted game takes a place at a host only when it has waited for its doubt beyond one
  // failure (lost datagrams can cost an honest game that much).
  const bool bPatient = now - g.registeredAt >= std::max(g.rank - LobbyJudge::OWN_RANK_FORGIVEN, 0) * PATIENCE;
  bool bKeptFromHost = false;
  const uint64_t host = bPatient ? pickHost(key, g.pool, now, bKeptFromHost) : 0;
  const uint64_t partner = pickWaiting(key, g.pool, now, true);
  const int hostRank = host ? games.find(host)->rank : 0;
  const bool bHostBetter = partner ? !bKeptFromHost && hostRank <= std::max(g.rank, games.find(partner)->rank)
                                   : now - g.registeredAt >= hostRank * PATIENCE;
  if (host && bHostBetter) return {Choice::JOIN, host};
  if (const uint64_t other = partner ? partner : pickRetry(key, g, now)) return {Choice::PAIR, other};
  return {};
}

// A doubted host is found by waiting games when nobody better has room; a clean one takes the
// best clean waiting game (doubted ones find hosts on their own asks).
uint64_t LobbyMatcher::joinerFor(uint64_t host, double now) const {
  const LobbyGame& g = *games.find(host);
  if (!g.bPoolShared || g.rank > 0 || freePlaces(g) <= 0) return 0;
  const uint64_t player = pickWaiting(host, g.pool, now, false);
  return player && games.find(player)->rank == 0 ? player : 0;
}

// The best host with room (least doubted, then least recently sent a player) that `player` may
// meet; a host found held is taken out of the index. When there is none, one it has been kept
// from for a join's time (`bKeptFrom`).
uint64_t LobbyMatcher::pickHost(uint64_t player, const std::string& poolName, double now, bool& bKeptFrom) {
  auto pool = pools.find(poolName);
  if (pool == pools.end()) return 0;
  auto& hostsWithRoom = pool->second.hosts;
  auto it = hostsWithRoom.begin();
  uint64_t slow = 0;  // the best one that has not shown its last player yet
  int slowRank = 0;
  uint64_t keptFrom = 0;
  for (int looked = 0; it != hostsWithRoom.end() && looked < CANDIDATES; ++looked) {
    const auto [rank, turn, host] = *it;
    if (slow && rank >= slowRank) break;
    const LobbyGame& g = *games.find(host);
    if (judge.isHeld(host, now)) {
      games.find(host)->bHeld = true;
      it = hostsWithRoom.erase(it);
      if (openIn(pool->second) == 1) keepCompany(pool->second, false);
      continue;
    }
    // Nor does such a game and a host of its address.
    if (lobbyIpOf(player) == lobbyIpOf(host) && games.find(player)->bRankInherited) {
      ++it;
      continue;
    }
    if (judge.mayMeet(player, host, now)) {
      if (g.pending == 0 || now - g.sent[0].at <= SHOW_SOON) return host;
      if (!slow) slow = host, slowRank = rank + 1;  // as if a step more doubted
    } else if (!keptFrom && judge.mayReturn(player, host, now)) {
      keptFrom = host;
    }
    ++it;
  }
  bKeptFrom = !slow && keptFrom;
  return slow ? slow : keptFrom;
}

// The best waiting game of the pool (least doubted, then longest waiting) that `other` may meet
// and that still asks; to pair, each side must have waited long enough for the other's doubt.
uint64_t LobbyMatcher::pickWaiting(uint64_t other, const std::string& poolName, double now, bool bPairing,
                                   int fromRank) const {
  auto pool = pools.find(poolName);
  if (pool == pools.end()) return 0;
  const LobbyGame& self = *games.find(other);
  const auto& waiting = pool->second.waiting;
  int looked = 0;
  for (auto it = waiting.lower_bound({fromRank, -HUGE_VAL, 0}); it != waiting.end(); ++it) {
    const auto& [rank, since, key] = *it;
    if (++looked > CANDIDATES) break;
    const LobbyGame& g = *games.find(key);
    if (key == other || !judge.mayMeet(key, other, now)) continue;
    // A host takes none of an address that failed it itself (such a game may still find it),
    // unless that game's own feet have spoken lately (as when it looks for a host).
    if (!bPairing && !judge.hasOwnFeet(key, now) && judge.wasFailedBy(other, lobbyIpOf(key), now)) continue;
    // Doubted for their address's record, two games of that address tell nothing of each other.
    if (bPairing && lobbyIpOf(key) == lobbyIpOf(other) && (self.bRankInherited || g.bRankInherited)) continue;
    if (!bPairing || (now - g.lastHeard <= ASK_SILENCE && !judge.isHeld(key, now) && mayPair(other, self, key, g, now))) return key;
  }
  return 0;
}

// Two doubted games risk nobody honest. One failure of a game's own is forgiven. A clean game
// that another game failed lately meets no doubted one: it has paid once already.
bool LobbyMatcher::mayPair(uint64_t aKey, const LobbyGame& a, uint64_t bKey, const LobbyGame& b, double now) const {
  if (a.rank > 0 && b.rank > 0) return true;
  if ((a.rank > 0 && judge.wasFailedLately(bKey, now)) || (b.rank > 0 && judge.wasFailedLately(aKey, now))) return false;
  return now - a.registeredAt >= patienceRank(b) * PATIENCE && now - b.registeredAt >= patienceRank(a) * PATIENCE;
}

// The game `key` last failed with, when each of the two came back from their match as the game
// gives up (a lost join, not a no-show), neither is doubted and it still asks: with nobody else
// to meet, the two try again.
uint64_t LobbyMatcher::pickRetry(uint64_t key, const LobbyGame& g, double now) const {
  const LobbyPlayer* p = judge.player(key);
  const uint64_t other = p && now < p->apartUntil ? p->apartFrom : 0;
  const LobbyPlayer* q = other ? judge.player(other) : nullptr;
  const LobbyGame* o = other ? games.find(other) : nullptr;
  if (!q || !o || q->apartFrom != key || now >= q->apartUntil || o->pool != g.pool || !isWaiting(*o)) return 0;
  if (g.rank > LobbyJudge::OWN_RANK_FORGIVEN || o->rank > LobbyJudge::OWN_RANK_FORGIVEN || now - o->lastHeard > ASK_SILENCE) return 0;
  if (judge.isHeld(key, now) || judge.isHeld(other, now) || judge.wasFailedBy(key, lobbyIpOf(other), now) || judge.wasFailedBy(other, lobbyIpOf(key), now))
    return 0;
  return other;
}

int LobbyMatcher::patienceRank(const LobbyGame& g) {
  return std::max(g.patience, g.bRankFromAddress ? g.rank : g.rank - LobbyJudge::OWN_RANK_FORGIVEN);
}


uint64_t LobbyMatcher::hostOfPair(uint64_t a, uint64_t b, double now) const {
  const LobbyGame &g = *games.find(a), &o = *games.find(b);
  const bool bAHeld = judge.isHeld(a, now), bBHeld = judge.isHeld(b, now);
  const bool bBothDoubted = g.rank > 0 && o.rank > 0;
  const bool bAHosts = bAHeld != bBHeld                        ? bBHeld
                       : g.rank != o.rank && !bBothDoubted ? g.rank < o.rank
                                                           : g.registeredAt <= o.registeredAt;
  return bAHosts ? a : b;
}
