#include "LobbyJudge.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/StringHelpers.h"

LobbyJudge::LobbyJudge(Games& games, LobbyCounters& counted, LobbyLog& lines, size_t tracked,
                       std::function<void(uint64_t, uint64_t)> freePlace, std::function<void(uint64_t, double)> refile)
    : games(games),
      counted(counted),
      lines(lines),
      tracked(tracked),
      freePlace(std::move(freePlace)),
      refile(std::move(refile)) {}

// A new session of a known game (or its first): the players sent to an earlier session of it
// are not coming, and where its own last match led is judged, and where its address's last
// joiner went. Returns a host whose place that joiner held (0: none).
uint64_t LobbyJudge::startSession(uint64_t key, Game& g, double now) {
  Player* p = players.find(key);
  if (p) p->bStays = false;  // it left whatever game it was in
  if (p) judgeReturn(key, g, *p, now);
  const uint64_t freed = judgeEarlierSession(key, now);
  g.pending = g.showing = g.unsureCount = g.unsureArrived = g.takenUnseen = 0;
  g.guessedFreeAt = -1.0;
  g.bMatched = false;
  g.registeredAt = g.offeredAt = now;
  AddressRecord* address = addresses.find(lobbyIpOf(key));
  g.bHopped = address && address->noShowAt >= 0.0 && now - address->noShowAt < HOP_TIME;
  if (g.bHopped) address->noShowAt = -1.0;  // one session takes it
  return freed;
}

// An address's last joiner, sent SHOW_TIME ago to a host whose count, since, shows nobody in its
// game but its own player (a host it filled would be silent), and a session of that address
// searching from a port it never used: the joiner took a new port, so it never came. Its place is
// free at once. Where others are in the game, a count can miss who came: nothing is judged. Where
// the host is silent since, it may be full with the joiner: the place is freed on a guess, blaming
// nobody (`guessFree`).
uint64_t LobbyJudge::judgeEarlierSession(uint64_t key, double now) {
  AddressRecord* address = addresses.find(lobbyIpOf(key));
  if (!address) return 0;
  const bool bNewPort = address->notePort(uint16_t(key & 0xFFFF));
  if (!bNewPort || address->lastJoiner == 0 || address->lastJoiner == key) return 0;
  const uint64_t joiner = address->lastJoiner;
  Player* p = players.find(joiner);
  if (!p || p->peer == 0 || !p->bJoiner || p->bEnded || p->bAbsent || p->shownBy == p->peer) return 0;
  if (now - p->matchedAt < SHOW_TIME || now - p->matchedAt > FAIL_WINDOW) return 0;
  const uint64_t host = p->peer;
  Game* g = games.find(host);
  if (!g || !g->heartbeat.bHosting || g->registeredAt > p->matchedAt) return 0;
  const bool bSilent = g->lastHeard <= p->matchedAt;
  if (!bSilent && g->heartbeat.clients > 1) return 0;
  address->lastJoiner = 0;
  if (bSilent) return guessFree(host, *g, joiner, now - p->matchedAt, now);
  p->bAbsent = true;
  const double since = now - p->matchedAt;
  countNoShow(joiner, host, now, [&] {
    return stringFormat("failed: %s never came to %s: another game of its address searched %.1f s after its match",
                        lobbyAddressOf(joiner).toString().c_str(), lobbyAddressOf(host).toString().c_str(), since);
  });
  freePlace(host, joiner);
  return host;
}

// The place `joiner` held at the silent `host` is free on a guess: the first joiner sent there
// since that does not get in takes the guess back (`takeGuessBack`).
uint64_t LobbyJudge::guessFree(uint64_t host, Game& g, uint64_t joiner, double since, double now) {
  g.guessedFreeAt = now;
  lines.write("freed", now, [&] {
    return stringFormat("freed: the place of %s at %s: another game of its address searched %.1f s after its match and the "
                        "host, silent since, may be full with it or not: nobody is blamed",
                        lobbyAddressOf(joiner).toString().c_str(), lobbyAddressOf(host).toString().c_str(), since);
  });
  freePlace(host, joiner);
  return host;
}

// `player`, sent to `host` since a place there was guessed free, did not get in while the host
// stayed silent: the host is full with the joiner the guess freed, until it is heard.
void LobbyJudge::takeGuessBack(uint64_t player, const Player& p, uint64_t host, double now) {
  Game* g = games.find(host);
  if (!g || g->guessedFreeAt < 0.0 || p.matchedAt < g->guessedFreeAt || g->lastHeard > g->guessedFreeAt) return;
  g->guessedFreeAt = -1.0;
  g->takenUnseen = std::min(g->takenUnseen + 1, MAX_PLAYERS);
  lines.write("kept", now, [&] {
    return stringFormat("kept: players from %s until it is heard: %s, sent to a place guessed free there, did not get in",
                        lobbyAddressOf(host).toString().c_str(), lobbyAddressOf(player).toString().c_str());
  });
  refile(host, now);
}

// `key` never met `peer`, which was still trying: that counts against it, from any port, and
// keeps `peer` from its address for a while.
template <class Line>
void LobbyJudge::countNoShow(uint64_t key, uint64_t peer, double now, Line&& line) {
  ++counted.failedJoins;
  lines.write("failed", now, line);
  countFailure(key, lobbyIpOf(peer), 1.0, now);
  addressRecord(lobbyIpOf(key), now).noShowAt = now;
  keepFromAddress(peer, lobbyIpOf(key), now);
}

namespace {
// "a.b.c.d": an address without a port, for lines about all its sessions.
std::string ipText(uint32_t ip) {
  return stringFormat("%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}
}  // namespace

// `player` is not paired with, nor sent to, a game of `ip` for REJOIN_HOLD.
void LobbyJudge::keepFromAddress(uint64_t player, uint32_t ip, double now) {
  Player* p = players.find(player);
  if (!p) p = &insertWithin(players, player, "players", counted.evictedPlayers, now);
  Player::Kept* slot = &p->failedBy[0];
  for (Player::Kept& kept : p->failedBy)
    if (kept.until < slot->until) slot = &kept;
  for (Player::Kept& kept : p->failedBy)
    if (kept.ip == ip) slot = &kept;
  *slot = {ip, now + REJOIN_HOLD};
  lines.write("kept", now, [&] {
    return stringFormat("kept: %s from the games of %s for %.0f s: one of them did not meet it",
                        lobbyAddressOf(player).toString().c_str(), ipText(ip).c_str(), REJOIN_HOLD);
  });
}

// `player` is not offered `game` for REJOIN_HOLD, for the reason the line gives.
void LobbyJudge::keepApart(uint64_t player, Player& p, uint64_t game, const char* why, double now) {
  p.apartFrom = game;
  p.apartUntil = now + REJOIN_HOLD;
  lines.write("kept", now, [&] {
    return stringFormat("kept: %s from %s for %.0f s: %s", lobbyAddressOf(player).toString().c_str(),
                        lobbyAddressOf(game).toString().c_str(), REJOIN_HOLD, why);
  });
}

double LobbyJudge::keptUntil(const Player& p) {
  double until = p.suspectedBy ? std::max(p.apartUntil, p.suspectedSince + FAIL_WINDOW) : p.apartUntil;
  for (const Player::Kept& kept : p.failedBy) until = std::max(until, kept.until);
  return until;
}

// The player of `key` is back with a new session, within FAIL_WINDOW of its match and having
// given up when the game gives up (or, its WITHDRAW lost, no sooner): a joiner its host's count
// never showed failed to join, and a paired host whose joiner it never showed failed with it.
void LobbyJudge::judgeReturn(uint64_t key, Game& g, Player& p, double now) {
  if (p.peer == 0) return;
  const uint64_t peer = p.peer;
  const double since = now - p.matchedAt;
  const double givesUpAfter = p.bJoiner ? JOIN_FAILS_AFTER : HOST_FAILS_AFTER;
  // Without a WITHDRAW, only a joiner its host's count showed is known to have taken its match:
  // another may have stalled, or lost the match, and its return is a registration's retry.
  const bool bGaveUp = p.bEnded ? p.endedAt - p.matchedAt >= givesUpAfter && p.endedAt - p.lastSentAt <= JOIN_FAILED_BY
                                : since >= givesUpAfter && p.bJoiner && p.shownBy == peer;
  // A joiner the count showed whose WITHDRAW never came may have left at any time since: a count
  // that dropped it told no lie (its WITHDRAW was lost), so it met its host.
  const bool bMet = p.bJoiner ? (p.bEnded ? wasShown(key, peer, p.endedAt) : p.shownBy == peer) : wasShown(peer, key, now);
  const bool bFailed = bGaveUp && !bMet && since <= FAIL_WINDOW;
  const bool bJoinerMet = bMet && p.bJoiner;
  if (bGaveUp || bMet) p.stoodAt = now;  // its own feet: it stood by its match
  // Back on its own port past the match's resend time: whatever it missed, it was no no-show.
  if (!p.bEnded && since >= MATCH_TIME) p.heardAt = now;
  const bool bPaired = p.bPaired;
  endMatch(key, g, p);
  if (bFailed && bPaired) judgePair(key, p, peer, now);
  else if (bFailed) gaveUp(key, p, peer, since, now);
  if (bJoinerMet) creditMeeting(key, peer, now);  // last: it may move `p`
}

// The games of two addresses met: each game and each address's record says so. (A player's
// record may be made: no reference to one outlives this.)
void LobbyJudge::creditMeeting(uint64_t joiner, uint64_t host, double now) {
  const uint32_t a = lobbyIpOf(joiner), b = lobbyIpOf(host);
  if (a == b) return;
  addressRecord(a, now);
  addressRecord(b, now);  // both made before either is referred to
  AddressRecord &first = *addresses.find(a), &second = *addresses.find(b);
  const double forFirst = first.meetingWorth(a, b, &second, now), forSecond = second.meetingWorth(b, a, &first, now);
  first.met += forFirst;
  second.met += forSecond;
  first.notePartner(b, now);
  second.notePartner(a, now);
  for (const uint64_t key : {joiner, host}) {
    Player* p = players.find(key);
    (p ? *p : insertWithin(players, key, "players", counted.evictedPlayers, now)).metAt = now;
  }
}

// A WITHDRAW unseen by the partner: sooner than the game gives up, the session never showed up;
// a joiner's as a join gives up is an unseen join (its own session is judged when it comes back),
// and shows its own feet.
void LobbyJudge::judgeWithdrawal(uint64_t key, Player& p, double now) {
  if (p.bJoiner ? p.shownBy == p.peer : wasShown(p.peer, key, now)) return;
  if (const double since = now - p.matchedAt; since < (p.bJoiner ? JOIN_FAILS_AFTER : HOST_FAILS_AFTER)) {
    if (p.bJoiner && isHostedGame(p.peer, key, p.matchedAt)) return;
    // A game that withdraws as an unanswered registration gives up never knew it was registered
    // (the game takes no match meanwhile): its partner is only kept from its address.
    if (const Game* self = games.find(key); self && self->heartbeat.bReplyRequested && now - self->lastHeard >= REGISTRATION_GIVES_UP) {
      p.heardAt = now;
      return keepFromAddress(p.peer, lobbyIpOf(key), now);
    }
    return judgeNoShow(key, p, now);
  }
  p.stoodAt = now;
  if (p.bJoiner && now - p.lastSentAt <= JOIN_FAILED_BY) keepFromUnseenHost(key, p, p.peer, now);
}

// Two waiting games paired did not meet, and `player` gave up as the game does: where its partner
// did too (withdrew or came back no sooner than the game gives up), the meeting was lost between
// them and nobody is blamed; the two are only kept apart. A partner that has not stood by yet is
// judged once a join would have given up (`judgeSuspects`).
void LobbyJudge::judgePair(uint64_t player, Player& p, uint64_t partner, double now) {
  keepApart(player, p, partner, "their pair did not meet", now);
  const double matchedAt = p.matchedAt;
  const Player* other = players.find(partner);
  if (other && (other->stoodAt >= matchedAt || other->heardAt >= matchedAt)) return;
  // It would have stood by, or been heard asking on, by the time a join of its last copy of the
  // match gives up and the game tries again (its WITHDRAW and first registration may be lost).
  const double lastSent = other ? other->lastSentAt : matchedAt;
  const double due = lastSent + JOIN_FAILED_BY + LEAVE_GRACE + REGISTRATION_WAIT;
  Player& suspect = other ? *players.find(partner) : insertWithin(players, partner, "players", counted.evictedPlayers, now);
  suspect.suspectedBy = player;
  suspect.suspectedSince = matchedAt;
  if (suspects.size() >= tracked) suspects.pop_front();
  suspects.emplace_back(std::max(due, now), partner);
  judgeSuspects(now);
}

// Paired games whose partner gave up on them, and that have not stood by their match since it
// would have given up: each failed its partner, from any port.
void LobbyJudge::judgeSuspects(double now) {
  while (!suspects.empty() && suspects.front().first <= now) {
    const uint64_t key = suspects.front().second;
    suspects.pop_front();
    Player* p = players.find(key);
    if (!p || p->suspectedBy == 0) continue;
    const uint64_t witness = std::exchange(p->suspectedBy, 0);
    if (p->stoodAt >= p->suspectedSince || p->heardAt >= p->suspectedSince) continue;
    countNoShow(key, witness, now, [&] {
      return stringFormat("failed: %s did not meet %s, which gave up on it as the game does",
                          lobbyAddressOf(key).toString().c_str(), lobbyAddressOf(witness).toString().c_str());
    });
  }
}


// A join of `player` to `host` went unseen: the player is kept from that host for REJOIN_HOLD,
// its address's other sessions only once joins of two of its sessions went unseen lately: then
// from every game such a join went unseen at (players behind one router lose joins of their own;
// a ghost that changes its port makes one trip to each host, however many ports it takes).
void LobbyJudge::keepFromUnseenHost(uint64_t player, Player& p, uint64_t host, double now) {
  takeGuessBack(player, p, host, now);
  keepApart(player, p, host, "its join went unseen there", now);
  AddressRecord& address = addressRecord(lobbyIpOf(player), now);
  const bool bSecondSession = address.isUnseenElsewhereThan(player, now);
  AddressRecord::Unseen* entry = &address.unseen[0];
  for (AddressRecord::Unseen& u : address.unseen)
    if (u.until < entry->until) entry = &u;
  for (AddressRecord::Unseen& u : address.unseen)
    if (u.host == host && now < u.until) entry = &u;
  if (entry->host != host || now >= entry->until) *entry = {host, player, 0.0, false};
  entry->until = now + REJOIN_HOLD;
  if (!bSecondSession) return;
  for (AddressRecord::Unseen& u : address.unseen) {
    if (now >= u.until || u.bApart) continue;
    u.bApart = true;
    lines.write("kept", now, [&] {
      return stringFormat("kept: sessions of %s from %s until %.0f s from now: joins of two of its sessions went unseen",
                          ipText(lobbyIpOf(player)).c_str(), lobbyAddressOf(u.host).toString().c_str(),
                          u.until - now);
    });
  }
}

// `host` hosted a game of its own when `joiner` was sent to it (not a waiting game paired with it).
// A joiner may come and go there before its host speaks: the game puts its heartbeat off to a
// second after the last arrival or departure, and a full host is silent, so its count tells
// nothing of a quick leaver.
bool LobbyJudge::isHostedGame(uint64_t host, uint64_t joiner, double matchedAt) const {
  const Game* g = games.find(host);
  const Player* other = players.find(host);
  return g && g->heartbeat.bHosting && g->registeredAt <= matchedAt && !(other && other->peer == joiner);
}

// A session that withdraws while its partner still tries to meet it never showed up: that counts
// against it, from any port. Its partner still tries when it is the waiting game it was paired
// with, or the game it was sent to join, hosting since then.
void LobbyJudge::judgeNoShow(uint64_t key, const Player& p, double now) {
  const Game* partner = games.find(p.peer);
  if (!partner || partner->registeredAt > p.matchedAt) return;
  const Player* other = players.find(p.peer);
  const bool bPairStillTries = other && other->peer == key && !other->bEnded;
  const bool bHostStillTakes = p.bJoiner && partner->heartbeat.bHosting && (!other || other->peer != key);
  if (!bPairStillTries && !bHostStillTakes) return;
  if (bHostStillTakes) dropUnsure(p.peer, *games.find(p.peer), key, now);
  countNoShow(key, p.peer, now, [&] {
    return stringFormat("failed: %s withdrew %.1f s after its match with %s, which was still trying",
                        lobbyAddressOf(key).toString().c_str(), now - p.matchedAt, lobbyAddressOf(p.peer).toString().c_str());
  });
}

// `host`'s count showed `joiner` until it left (at `leftAt`, as far as the lobby knows).
bool LobbyJudge::wasShown(uint64_t joiner, uint64_t host, double leftAt) const {
  const Player* p = players.find(joiner);
  if (!p || p->shownBy != host) return false;
  return !p->bUnshown || p->unshownAt - p->matchedAt >= JOIN_FAILS_AFTER || leftAt - p->unshownAt <= LEAVE_GRACE;
}

// A joiner gave up on a hosted game whose count never showed it: a join lost on either side, or
// a host that takes nobody, look the same, so nobody is blamed. The joiner is kept from that host
// for REJOIN_HOLD (`keepFromUnseenHost`): such a host costs each player one trip.
// Only a count that showed the joiner arrive and then took it back while it had not left (a count
// that contradicts itself) counts against the host.
void LobbyJudge::gaveUp(uint64_t player, Player& p, uint64_t host, double since, double now) {
  ++counted.failedJoins;
  keepFromUnseenHost(player, p, host, now);
  const Game* g = games.find(host);
  const bool bTakenBack = p.shownBy == host && p.bUnshown;
  if (!bTakenBack || !g || g->registeredAt > p.matchedAt) return;  // the keep is its line
  lines.write("failed", now, [&] {
    return stringFormat("failed: %s counted %s in, then out before it left (it came back %.0f s after its match)",
                        lobbyAddressOf(host).toString().c_str(), lobbyAddressOf(player).toString().c_str(), since);
  });
  countFailure(host, lobbyIpOf(player), 1.0, now);
}

// A failure of `suspect` seen by a player of `ip`, newest first, one entry per address at its
// heaviest. The witness's word weighs by its own address's record; the failure also counts
// against the suspect's address.
void LobbyJudge::countFailure(uint64_t suspect, uint32_t ip, double weight, double now) {
  weight /= 1.0 + addressDoubt(ip, now);
  addressRecord(lobbyIpOf(suspect), now).blame += weight;
  HostRecord* record = hosts.find(suspect);
  if (!record) record = &insertWithin(hosts, suspect, "records of games", counted.evictedGames, now);
  auto& failures = record->failures;
  auto last = std::find_if(failures.begin(), failures.end() - 1, [&](const Failure& f) { return f.ip == ip; });
  if (last->ip == ip && last->at + FAILURE_MEMORY > now) weight = std::max(last->weight, weight);
  std::move_backward(failures.begin(), last, last + 1);
  failures[0] = {ip, now, weight};
  if (doubtOf(*record, now) >= HOLD_FAILURES) hold(suspect, *record, now);
  refile(suspect, now);
}

double LobbyJudge::doubtOf(const HostRecord& record, double now) {
  double doubt = 0.0;
  for (const Failure& f : record.failures)
    if (f.ip != 0 && f.at + FAILURE_MEMORY > now) doubt += f.weight;
  return doubt;
}

// The doubt of a game's own record, or what its address's record gives its sessions (a game
// that met another address's lately is spared that); `bInherited` when the latter counts.
int LobbyJudge::rankOf(uint64_t key, const Game* g, double now, bool& bInherited, bool& bFromAddress, int* patience) const {
  const HostRecord* record = hosts.find(key);
  const double own = record ? doubtOf(*record, now) : 0.0;
  const Player* p = players.find(key);
  const bool bOwnFeet = hasOwnFeet(key, now);
  const AddressRecord* address = addresses.find(lobbyIpOf(key));
  // The first session after a no-show of its address, soon after, is not forgiven its first failure.
  const double forgiven = g && g->bHopped ? 0.0 : ADDRESS_FORGIVEN;
  const double inherited = bOwnFeet || !address ? 0.0 : address->doubtAt(now) - forgiven;
  const int ownRank = std::min(int(std::lround(2.0 * own)), MAX_RANK);
  const bool bHopped = inherited > own && g && g->bHopped;
  bInherited = bHopped;
  bFromAddress = false;
  // A clean game waits for an untried one as long as its address's whole record says (a troll that
  // waits between sessions looks untried), within UNTRIED_PATIENCE_MAX.
  if (patience && !bOwnFeet && address && !p)
    *patience = std::min(int(std::lround(2.0 * address->doubtAt(now))), UNTRIED_PATIENCE_MAX);
  // An address whose sessions took places and never showed (joins of two of them went unseen):
  // a clean game waits as long before it is paired with a new session of it that has not met.
  if (patience && !bOwnFeet && address && address->isKeptFromAHost(now)) *patience = UNTRIED_PATIENCE_MAX;
  if (inherited <= own) return ownRank;
  // Until its first match, a session that did not just follow a no-show is given the benefit of the doubt.
  const bool bUntried = !p && !bHopped;
  const int full = std::min(int(std::lround(2.0 * inherited)), MAX_RANK);
  const int rank = std::max(ownRank, std::min(full, bUntried ? INHERITED_RANK_MAX : MAX_RANK));
  bFromAddress = rank > ownRank;
  if (patience && bFromAddress) *patience = std::max(*patience, rank);
  return rank;
}

// `key` met another address's game, or stood by a match as the game does, lately.
bool LobbyJudge::hasOwnFeet(uint64_t key, double now) const {
  const Player* p = players.find(key);
  const auto lately = [now](double at) { return at >= 0.0 && now - at < AddressRecord::MEMORY; };
  return p && (lately(p->metAt) || lately(p->stoodAt));
}

void LobbyJudge::rerank(uint64_t key, Game& g, double now) const {
  g.bHeld = isHeld(key, now);
  g.patience = 0;
  g.rank = rankOf(key, &g, now, g.bRankInherited, g.bRankFromAddress, &g.patience);
}

AddressRecord& LobbyJudge::addressRecord(uint32_t ip, double now) {
  AddressRecord* record = addresses.find(ip);
  if (!record) record = &insertWithin(addresses, ip, "address records", counted.evictedAddresses, now);
  record->fadeTo(now);
  return *record;
}

double LobbyJudge::addressDoubt(uint32_t ip, double now) const {
  const AddressRecord* record = addresses.find(ip);
  return record ? record->doubtAt(now) : 0.0;
}

void LobbyJudge::hold(uint64_t host, HostRecord& record, double now) {
  const bool bWasHeld = now < record.heldUntil;
  record.heldUntil = now + HOST_HOLD;
  refile(host, now);
  if (bWasHeld) return;
  ++counted.held;
  lines.write("held", stringFormat("held %s: players of several addresses could not meet it; it gets none for %.0f s",
                                   lobbyAddressOf(host).toString().c_str(), HOST_HOLD),
              now);
}

bool LobbyJudge::isHeld(uint64_t key, double now) const {
  const HostRecord* record = hosts.find(key);
  return record && now < record->heldUntil;
}

// What a hosting heartbeat shows of the players sent to its game: a rise of `risen` in its
// count shows that many arrived, all of them when it is as many as were sent (else which ones,
// their own feet tell); one sent more than SHOW_TIME ago that it still does not show no longer
// takes a place. Its absence alone blames nobody: a count can miss a player that came and left
// between two heartbeats, and a full host is silent.
void LobbyJudge::review(uint64_t key, Game& g, int risen, double now) {
  const int shown = std::clamp(risen, 0, g.pending);
  if (shown == g.pending) credit(key, g, shown, now);
  else if (shown > 0) beUnsure(key, g, shown);
  g.dropSent(shown);
  int stale = 0;
  while (stale < g.pending && g.sent[stale].at + SHOW_TIME < now) ++stale;
  g.dropSent(stale);
}

// Of the players sent to `host`, `arrived` came: each is unsure until its feet tell.
void LobbyJudge::beUnsure(uint64_t host, Game& g, int arrived) {
  for (int i = 0; i < g.pending && g.unsureCount < MAX_PLAYERS; ++i)
    if (const Player* p = players.find(g.sent[size_t(i)].player); p && p->peer == host)
      g.unsure[size_t(g.unsureCount++)] = g.sent[size_t(i)].player;
  g.unsureArrived = std::min(g.unsureArrived + arrived, g.unsureCount);
}

// `absent`, one of the players `host` is unsure of, never came: once as many are left as came,
// those came.
void LobbyJudge::dropUnsure(uint64_t host, Game& g, uint64_t absent, double now) {
  const auto end = g.unsure.begin() + g.unsureCount;
  const auto it = std::find(g.unsure.begin(), end, absent);
  if (it == end) return;
  std::move(it + 1, end, it);
  if (--g.unsureCount > g.unsureArrived) return;
  for (int i = 0; i < g.unsureCount; ++i) creditArrival(host, g, g.unsure[size_t(i)], now);
  g.unsureCount = g.unsureArrived = 0;
}

// Players `host`'s count showed that left since (their WITHDRAW came): a count that did not fall
// for them shows as many others arrived (a full host is silent until one leaves).
int LobbyJudge::leftSinceShown(uint64_t host, const Game& g) const {
  int left = 0;
  for (int i = 0; i < g.showing; ++i) left += isInGame(g.shown[size_t(i)], host) ? 0 : 1;
  return left;
}

// `host`'s count showed `player`, which has neither withdrawn nor been matched since (its
// match judged, it stays in the game all the same).
bool LobbyJudge::isInGame(uint64_t player, uint64_t host) const {
  const Player* p = players.find(player);
  return p && p->shownBy == host && (p->peer == host || (p->peer == 0 && p->bStays)) && !p->bEnded;
}

// The oldest `count` players sent to `host` arrived, as its count shows.
void LobbyJudge::credit(uint64_t host, Game& g, int count, double now) {
  for (int i = 0; i < count; ++i) creditArrival(host, g, g.sent[size_t(i)].player, now);
}

void LobbyJudge::creditArrival(uint64_t host, Game& g, uint64_t player, double now) {
  Player* p = players.find(player);
  if (!p || p->peer != host) return;
  p->shownBy = host;
  p->shownAt = p->stoodAt = now;
  if (g.showing < MAX_PLAYERS) g.shown[size_t(g.showing++)] = player;
}

// The players a count showed that are still there (matched to `host`, not withdrawn) must fit
// in its count: a count below them shows the newest gone then. Whether they left or it never
// had them is told when they come back.
void LobbyJudge::recount(uint64_t host, Game& g, int clients, double now) {
  int kept = 0;
  for (int i = 0; i < g.showing; ++i)
    if (isInGame(g.shown[size_t(i)], host)) g.shown[size_t(kept++)] = g.shown[size_t(i)];
  g.showing = kept;
  while (g.showing > std::max(clients - 1, 0))
    if (Player* p = players.find(g.shown[size_t(--g.showing)])) {
      p->bUnshown = true;
      p->unshownAt = now;
    }
}

// A new entry for `key`; a full table first forgets its oldest entry that does not matter (the
// log names a few each minute, the summary counts them all).
template <class V>
V& LobbyJudge::insertWithin(FlatMap<V>& table, uint64_t key, const char* what, uint64_t& evictedHere, double now) {
  bool bEvicted = false;
  V& value = table.insertWithin(key, tracked, bEvicted, [now](const V& v) { return matters(v, now); });
  if (bEvicted) {
    ++counted.evicted;
    ++evictedHere;
    lines.write("evicted", now, [&] { return stringFormat("full: the oldest of %zu %s forgotten", table.size(), what); });
  }
  return value;
}

void LobbyJudge::remember(uint64_t player, uint64_t peer, bool bJoiner, bool bPaired, double now) {
  Player* p = players.find(player);
  if (!p) p = &insertWithin(players, player, "players", counted.evictedPlayers, now);
  p->peer = peer;
  p->matchedAt = p->lastSentAt = now;
  p->bJoiner = bJoiner;
  p->bPaired = bPaired;
  p->bEnded = false;
  p->shownBy = 0;
  p->bStays = p->bUnshown = false;
}

// The current match of `player` (whose game `g` the caller indexes again) is over: the
// joiner's place at its host is free.
void LobbyJudge::endMatch(uint64_t player, Game& g, Player& p) {
  if (p.peer == 0) return;
  if (p.bJoiner) freePlace(p.peer, player);
  else g.removeSent(p.peer);
  p.peer = 0;
}

// When `player` began to be kept from `host`, by its own failure or by one of its address's
// (unless that address's games meet others); HUGE_VAL when it is not kept from it.
double LobbyJudge::apartSince(uint64_t player, uint64_t host, double now) const {
  const Player* p = players.find(player);
  if (p && p->apartFrom == host && now < p->apartUntil) return p->apartUntil - REJOIN_HOLD;
  // A game of an address that failed it, unless that game's own feet have spoken since or it is
  // untried and did not just follow a no-show there (its address's record gives it a rank).
  const Game* other = games.find(host);
  const bool bUntried = other && !other->bHopped && !players.find(host);
  if (p && !bUntried && !hasOwnFeet(host, now))
    for (const Player::Kept& kept : p->failedBy)
      if (kept.ip == lobbyIpOf(host) && now < kept.until) return kept.until - REJOIN_HOLD;
  return addressApartSince(player, host, now);
}

// When `player`'s address began to be kept from `host` (joins of two of its sessions went unseen
// lately, one of them there; unless its games meet others); HUGE_VAL when it is not.
double LobbyJudge::addressApartSince(uint64_t player, uint64_t host, double now) const {
  const AddressRecord* address = addresses.find(lobbyIpOf(player));
  if (!address || address->metAt(now) >= ADDRESS_MET) return HUGE_VAL;
  const AddressRecord::Unseen* unseen = address->unseenAt(host, now);
  return unseen && unseen->bApart ? unseen->until - REJOIN_HOLD : HUGE_VAL;
}

// An undoubted player kept from `host` for a join's time by its own failure may go there when
// nobody else is there; a session of an address kept from it may not (a ghost's new port).
bool LobbyJudge::mayReturn(uint64_t player, uint64_t host, double now) const {
  return games.find(player)->rank <= OWN_RANK_FORGIVEN && !isApart(host, player, now) &&
         now - apartSince(player, host, now) >= JOIN_FAILED_BY && addressApartSince(player, host, now) == HUGE_VAL;
}

// The match of `g` may go out again: it is fresh and both sides are in the sessions matched.
bool LobbyJudge::canResend(const Game& g, const Player& p, double now) const {
  // A paired host waits MATCH_TIME for its joiner; a hosted game takes it as long as a join tries.
  const double fresh = p.bPaired ? MATCH_TIME : JOIN_FAILED_BY;
  if (p.peer == 0 || now - p.matchedAt >= fresh || g.registeredAt > p.matchedAt) return false;
  const Game* peer = games.find(p.peer);
  return peer && peer->registeredAt <= p.matchedAt;
}

bool LobbyJudge::wasFailedBy(uint64_t key, uint32_t ip, double now) const {
  const Player* p = players.find(key);
  return p && std::any_of(p->failedBy.begin(), p->failedBy.end(), [&](const Player::Kept& k) { return k.ip == ip && now < k.until; });
}

bool LobbyJudge::wasFailedLately(uint64_t key, double now) const {
  const Player* p = players.find(key);
  return p && std::any_of(p->failedBy.begin(), p->failedBy.end(), [now](const Player::Kept& k) { return now < k.until; });
}


uint64_t LobbyJudge::endIgnoredMatch(uint64_t key, Game& g) {
  Player* p = players.find(key);
  if (!p) return 0;
  const uint64_t letDown = p->peer;
  endMatch(key, g, *p);
  return letDown;
}

// A game that asked on past its match never took it: its match and the copies sent again may all
// have been lost, so the first time costs it only its partner (kept apart); the
// IGNORED_COUNTS_FROM-th in a row (each within FAILURE_MEMORY of the last, no match stood by
// between) counts against it when a paired partner gave up on it.
void LobbyJudge::ignoredMatch(uint64_t key, uint64_t letDown, double now) {
  Player* p = players.find(key);
  if (!p) return;
  keepApart(key, *p, letDown, "it asked on past their match", now);
  p->heardAt = now;
  const bool bInARow = p->ignoredAt >= 0.0 && now - p->ignoredAt < FAILURE_MEMORY && p->stoodAt < p->ignoredAt;
  p->ignored = bInARow ? p->ignored + 1 : 1;
  p->ignoredAt = now;
  if (!p->bPaired || p->ignored < IGNORED_COUNTS_FROM) return;
  lines.write("ignored", now, [&] {
    return stringFormat("ignored: %s asked on past its match with %s, as past an earlier one", lobbyAddressOf(key).toString().c_str(),
                        lobbyAddressOf(letDown).toString().c_str());
  });
  countFailure(key, lobbyIpOf(letDown), IGNORED_MATCH, now);
}

uint64_t LobbyJudge::withdraw(uint64_t key, double now) {
  if (Player* p = players.find(key); p && p->peer == 0 && p->bStays) p->bEnded = true;  // it leaves its game
  Player* p = players.find(key);
  if (!p || p->peer == 0 || p->bEnded) return 0;
  const uint64_t peer = p->peer;
  const bool bJoiner = p->bJoiner;
  // Shown there, or in its game longer than a join tries (a count that rose by fewer than were
  // sent names nobody), it met its host.
  judgeWithdrawal(key, *p, now);  // may move `p`
  p = players.find(key);
  p->bEnded = true;
  p->endedAt = now;
  if (!bJoiner) return 0;
  freePlace(peer, key);
  return peer;
}

void LobbyJudge::hostBeat(uint64_t key, Game& g, int risen, int clients, double now) {
  g.takenUnseen = 0;  // its count tells
  g.guessedFreeAt = -1.0;
  review(key, g, risen, now);
  recount(key, g, clients, now);
}

void LobbyJudge::joined(uint64_t joiner, uint64_t host, double now) {
  remember(joiner, host, true, false, now);
  AddressRecord& address = addressRecord(lobbyIpOf(joiner), now);
  address.lastJoiner = joiner;
  address.joinedAt = now;
  address.notePort(uint16_t(joiner & 0xFFFF));
}

void LobbyJudge::paired(uint64_t joiner, uint64_t host, double now) {
  remember(joiner, host, true, true, now);
  remember(host, joiner, false, true, now);
}

void LobbyJudge::resent(uint64_t key, double now) {
  if (Player* p = players.find(key)) p->lastSentAt = now;
}

void LobbyJudge::prune(double now, double expiry) {
  // A joiner not back within FAIL_WINDOW stayed (or left): its host's failures are forgiven.
  std::vector<uint64_t> forgiven;
  std::vector<std::pair<uint64_t, uint64_t>> met;  // joiner, host
  players.forEach([&](uint64_t key, Player& p) {
    if (p.peer == 0 || now - p.matchedAt <= FAIL_WINDOW) return;
    if (p.bJoiner && p.shownBy == p.peer) met.emplace_back(key, p.peer), p.bStays = !p.bEnded;
    if (HostRecord* record = p.bJoiner ? hosts.find(p.peer) : nullptr; record && record->failures[0].ip != 0) {
      record->failures = {};
      forgiven.push_back(p.peer);
    }
    p.peer = 0;
  });
  for (const uint64_t host : forgiven) refile(host, now);
  for (const auto& [joiner, host] : met) creditMeeting(joiner, host, now);
  // Kept a while after its hold ran out, so that the player's next heartbeat looks for a match again.
  // A game that met another address's is kept while that spares its sessions its address's record.
  players.eraseIf([now, expiry](uint64_t, const Player& p) {
    return p.peer == 0 && keptUntil(p) + expiry <= now && now - std::max(p.metAt, p.stoodAt) >= AddressRecord::MEMORY;
  });
  addresses.eraseIf([now](uint64_t, const AddressRecord& a) {
    return a.unseenUntil() <= now && a.doubtAt(now) < 0.01 && a.metAt(now) < 0.01 && now - a.joinedAt > FAIL_WINDOW;
  });
  hosts.eraseIf([now](uint64_t, const HostRecord& r) {
    return r.heldUntil <= now && (r.failures[0].ip == 0 || r.failures[0].at + FAILURE_MEMORY <= now);
  });
}
