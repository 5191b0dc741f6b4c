#include "MasterServer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {
constexpr double PRUNE_INTERVAL = 10.0;
constexpr char kGameTag[] = "QZ5";

// A keyword from the wire as log text: bytes outside printable ASCII become '?'.
std::string printableKeyword(const std::string& keyword) {
  std::string text = keyword;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return text;
}
}  // namespace

MasterServer::MasterServer(double interval, double expiry, Limits limits)
    : interval(interval),
      expiry(expiry),
      limits(limits),
      buckets(limits.trackedAddresses, limits.requestsPerSecond, limits.requestBurst) {}

uint64_t MasterServer::keyOf(NetAddress a) { return uint64_t(a.getIP()) << 16 | a.getPort(); }

NetAddress MasterServer::addressOf(uint64_t key) { return NetAddress(uint32_t(key >> 16), uint16_t(key & 0xFFFF)); }

std::vector<std::string> MasterServer::takeLog() {
  std::vector<std::string> lines;
  lines.swap(logLines);
  return lines;
}

bool MasterServer::isPlausible(const MasterServerDatagram::Heartbeat& h) {
  const auto finite = [](float v) { return std::isfinite(v) && std::fabs(v) <= 2.0f; };
  return h.maxPlayers >= 2 && h.maxPlayers <= MAX_PLAYERS && h.clients >= 0 && h.clients <= h.maxPlayers &&
         h.searchRange >= 0 && h.searchRange <= 2 && std::isfinite(h.version) && h.version >= 0.0 &&
         h.version < 1e6 && h.gameName.size() <= size_t(MasterServerDatagram::GAME_NAME_LIMIT) &&
         h.keyword.size() <= size_t(MasterServerDatagram::KEYWORD_CHARACTERS) && finite(h.location.x) &&
         finite(h.location.y) && finite(h.location.z);
}

// Versions agree within a thousandth: they are compared as whole thousandths.
std::string MasterServer::poolOf(const MasterServerDatagram::Heartbeat& h) {
  std::string pool = h.gameName;
  pool += '\n';
  pool += std::to_string(std::llround(h.version * 1000.0));
  if (h.bFriendsGame) {
    pool += "\nfriends\n";
    for (char c : h.keyword) pool += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return pool;
}

bool MasterServer::isWaiting(const Game& g) const {
  return !g.heartbeat.bHosting && !g.heartbeat.bDoNotMatch && !g.bMatched;
}

int MasterServer::freePlaces(const Game& g) const {
  return g.heartbeat.bHosting && !g.bHeld ? g.heartbeat.maxPlayers - g.heartbeat.clients - g.pending : 0;
}

void MasterServer::send(NetAddress to, uint32_t from, const MasterServerDatagram::Reply& reply,
                        std::vector<Outgoing>& out) {
  Packet p(Packet::MODE_SKIP1, 256);
  MasterServerDatagram::writeReply(p, reply);
  out.push_back({to, std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize()), from});
}

void MasterServer::sendMatch(const Game& self, NetAddress to, bool bHost, NetAddress peer, const Game& peerGame,
                             std::vector<Outgoing>& out) {
  MasterServerDatagram::Reply match;
  match.kind = MasterServerDatagram::MATCH;
  match.bHost = bHost;
  match.peer = peer;
  match.location = peerGame.heartbeat.location;
  send(to, self.lobbyIp, match, out);
}

std::vector<MasterServer::Outgoing> MasterServer::receive(const uint8_t* bytes, size_t length, NetAddress from,
                                                          double now, uint32_t to) {
  std::vector<Outgoing> out;
  if (from.getIP() == 0 || from.getPort() == 0) return out;
  // Counted against the sender's rate before a byte of it is read (its game loads meanwhile).
  registry.prefetch(keyOf(from));
  if (!buckets.take(from.getIP(), now)) {
    ++counted.throttled;
    return out;
  }
  const bool bSized = length > 0 && length <= DATAGRAM_LIMIT;
  Packet p(Packet::MODE_SKIP1, bSized ? int(length) : 1);
  int kind = -1;
  MasterServerDatagram::Heartbeat h;
  bool bRead = false;
  if (bSized) {
    std::copy(bytes, bytes + length, p.getBuffer());
    p.setReceived(int(length));
    p.address = from;
    ++counted.read;
    bRead = MasterServerDatagram::readRequest(p, kind, h);
  }
  if (!bRead) {
    ++counted.invalid;
  } else if (kind == MasterServerDatagram::WITHDRAW) {
    onWithdraw(from, now, out);
  } else if (kind == MasterServerDatagram::HEARTBEAT) {
    onHeartbeat(h, from, to, now, out);
  } else {
    ++counted.invalid;
  }
  return out;
}

void MasterServer::refuse(NetAddress from, uint32_t to, const MasterServerDatagram::Heartbeat& h, const char* text,
                          std::vector<Outgoing>& out) {
  if (!h.bReplyRequested) return;
  MasterServerDatagram::Reply error;
  error.kind = MasterServerDatagram::MASTERERROR;
  error.errorText = text;
  send(from, to, error, out);
}

void MasterServer::sendRegistered(NetAddress to, uint32_t from, std::vector<Outgoing>& out) const {
  MasterServerDatagram::Reply registered;
  registered.kind = MasterServerDatagram::REGISTERED;
  registered.interval = interval;
  send(to, from, registered, out);
}

// The game of `from`, a new one when it has room in the shares (else refused: null).
MasterServer::Game* MasterServer::admit(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to,
                                        bool& bNew, std::vector<Outgoing>& out) {
  if (Game* known = registry.find(keyOf(from))) return known;
  int& fromIp = gamesPerIp[from.getIP()];
  const bool bAddressFull = fromIp >= limits.gamesPerAddress;
  if (bAddressFull || int(registry.size()) >= limits.games) {
    if (fromIp == 0) gamesPerIp.erase(from.getIP());
    ++counted.refused;
    refuse(from, to, h,
           bAddressFull ? "Too many games from your address." : "The master server is full. Try again later.", out);
    return nullptr;
  }
  ++fromIp;
  bNew = true;
  return &registry.insert(keyOf(from));
}

void MasterServer::onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to, double now,
                               std::vector<Outgoing>& out) {
  if (!isPlausible(h)) {
    ++counted.invalid;
    return;
  }
  if (h.gameName.find(kGameTag) == std::string::npos)
    return refuse(from, to, h, "This master server matches QZ5 games only.", out);
  bool bNew = false;
  Game* found = admit(h, from, to, bNew, out);
  if (!found) return;
  const uint64_t key = keyOf(from);
  Game& g = *found;
  if (bNew || now - g.queuedAt >= expiry / 4) queueForExpiry(key, g, now);
  ++counted.heartbeats;
  if (h.bReplyRequested) ++counted.registrations;
  g.lastHeard = now;
  g.lobbyIp = to;
  // Still waiting in the session that was matched, and asking (or registering) again: it never
  // saw its match (a game that registers takes none).
  Player* p = players.find(key);
  if (!bNew && !h.bHosting && !g.heartbeat.bHosting && g.bMatched && p && canResend(g, *p, now)) {
    if (h.bReplyRequested) sendRegistered(from, to, out);
    return resend(key, g, *p, now, out);
  }
  const MasterServerDatagram::Heartbeat& was = g.heartbeat;
  const bool bPoolChanged = bNew || h.gameName != was.gameName || h.version != was.version ||
                            h.bFriendsGame != was.bFriendsGame || h.keyword != was.keyword;
  const IndexEntry before = indexEntryOf(g);
  const bool bNewSession = bNew || h.bReplyRequested;
  uint64_t letDown = 0;  // a partner it let down
  uint64_t freed = 0;    // a host whose place an earlier session of its address held
  if (bNewSession) {
    freed = startSession(key, g, now);
  } else {
    if (!h.bHosting && g.bMatched) {
      // Waiting past its match time: it never took its match (the game stops asking when it
      // does), which let its partner down; it waits anew, kept apart from nobody.
      if ((p = players.find(key))) {
        letDown = p->peer;
        endMatch(key, g, *p);
      }
      g.bMatched = false;
      g.registeredAt = now;
    }
  }
  // A host's own client counts as one of its clients from its first hosting heartbeat on.
  const int shownBefore = was.bHosting ? was.clients : 1;
  std::string oldPool;
  if (bPoolChanged) {
    oldPool = std::move(g.pool);
    g.pool = poolOf(h);
  }
  g.heartbeat = h;
  if (h.bHosting) {
    review(key, g, h.clients - shownBefore + (was.bHosting ? leftSinceShown(key, g) : 0), now);
    recount(key, g, h.clients, now);
  }
  rerank(key, g, now);
  const IndexEntry after = indexEntryOf(g);
  const bool bIndexChanged = bPoolChanged || after.registeredAt != before.registeredAt ||
                             after.offeredAt != before.offeredAt || after.rank != before.rank ||
                             after.bWaiting != before.bWaiting || after.bRoom != before.bRoom;
  if (bIndexChanged) {
    if (!bNew) unindex(key, bPoolChanged ? oldPool : g.pool, before);
    index(key, g);
  }
  if (bNewSession) {
    if (!h.bReplyRequested) ++counted.registrations;
    logRegistration(h, from, now);
  }
  if (h.bReplyRequested) sendRegistered(from, to, out);
  // Counted once it is filed: the record files it again.
  if (letDown != 0) {
    lines.write("ignored", now, [&] {
      return stringFormat("ignored: %s asked on past its match with %s", from.toString().c_str(),
                          addressOf(letDown).toString().c_str());
    });
    countFailure(key, ipOf(letDown), IGNORED_MATCH, now);
  }
  if (const Game* host = freed ? registry.find(freed) : nullptr; host && freePlaces(*host) > 0) match(freed, now, out);
  // Looked at on every heartbeat: places free (a WITHDRAW) and records change in between.
  if (const Game* self = registry.find(key); self && (isWaiting(*self) || freePlaces(*self) > 0)) match(key, now, out);
}

void MasterServer::logRegistration(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now) {
  lines.write("registered", now, [&] {  // built only when it is written
    return stringFormat("registered %s: %s%s%s, %d/%d players%s%s", from.toString().c_str(),
                        h.bHosting ? "hosting" : "waiting", h.bDoNotMatch ? ", ignoring ongoing games" : "",
                        h.bFriendsGame ? ", friends game" : "", h.clients, h.maxPlayers,
                        h.keyword.empty() ? "" : ", keyword ", printableKeyword(h.keyword).c_str());
  });
}

// A new session of a known game (or its first): the players sent to an earlier session of it
// are not coming, and where its own last match led is judged, and where its address's last
// joiner went. Returns a host whose place that joiner held (0: none).
uint64_t MasterServer::startSession(uint64_t key, Game& g, double now) {
  Player* p = players.find(key);
  if (p) p->bStays = false;  // it left whatever game it was in
  if (p) judgeReturn(key, g, *p, now);
  const uint64_t freed = judgeEarlierSession(key, now);
  g.pending = g.showing = g.unsureCount = g.unsureArrived = 0;
  g.bMatched = false;
  g.registeredAt = g.offeredAt = now;
  AddressRecord* address = addresses.find(ipOf(key));
  g.bHopped = address && address->noShowAt >= 0.0 && now - address->noShowAt < HOP_TIME;
  if (g.bHopped) address->noShowAt = -1.0;  // one session takes it
  return freed;
}

// An address's last joiner, sent SHOW_TIME ago to a host whose count, since, shows nobody in its
// game but its own player (a host it filled would be silent), and a session of that address
// searching from a port it never used: the joiner took a new port, so it never came. Its place is
// free at once. (Where others are in the game, a count can miss who came; where the host is
// silent, it may be full with the joiner: the lobby then blames nobody.)
uint64_t MasterServer::judgeEarlierSession(uint64_t key, double now) {
  AddressRecord* address = addresses.find(ipOf(key));
  if (!address) return 0;
  const bool bNewPort = address->notePort(uint16_t(key & 0xFFFF));
  if (!bNewPort || address->lastJoiner == 0 || address->lastJoiner == key) return 0;
  const uint64_t joiner = address->lastJoiner;
  Player* p = players.find(joiner);
  if (!p || p->peer == 0 || !p->bJoiner || p->bEnded || p->bAbsent || p->shownBy == p->peer) return 0;
  if (now - p->matchedAt < SHOW_TIME || now - p->matchedAt > FAIL_WINDOW) return 0;
  const uint64_t host = p->peer;
  Game* g = registry.find(host);
  if (!g || !g->heartbeat.bHosting || g->registeredAt > p->matchedAt) return 0;
  if (g->lastHeard <= p->matchedAt || g->heartbeat.clients > 1) return 0;
  address->lastJoiner = 0;
  p->bAbsent = true;
  const double since = now - p->matchedAt;
  countNoShow(joiner, host, now, [&] {
    return stringFormat("failed: %s never came to %s: another game of its address searched %.1f s after its match",
                        addressOf(joiner).toString().c_str(), addressOf(host).toString().c_str(), since);
  });
  unsend(host, joiner);
  return host;
}

// `key` never met `peer`, which was still trying: that counts against it, from any port, and
// keeps `peer` from its address for a while.
template <class Line>
void MasterServer::countNoShow(uint64_t key, uint64_t peer, double now, Line&& line) {
  ++counted.failedJoins;
  lines.write("failed", now, line);
  countFailure(key, ipOf(peer), 1.0, now);
  addressRecord(ipOf(key), now).noShowAt = now;
  keepFromAddress(peer, ipOf(key), now);
}

// `player` is not paired with, nor sent to, a game of `ip` for REJOIN_HOLD.
void MasterServer::keepFromAddress(uint64_t player, uint32_t ip, double now) {
  Player* p = players.find(player);
  if (!p) p = &insertWithin(players, player, "players", counted.evictedPlayers, now);
  Player::Kept* slot = &p->failedBy[0];
  for (Player::Kept& kept : p->failedBy)
    if (kept.until < slot->until) slot = &kept;
  for (Player::Kept& kept : p->failedBy)
    if (kept.ip == ip) slot = &kept;
  *slot = {ip, now + REJOIN_HOLD};
}

double MasterServer::keptUntil(const Player& p) {
  double until = p.suspectedBy ? std::max(p.apartUntil, p.suspectedSince + FAIL_WINDOW) : p.apartUntil;
  for (const Player::Kept& kept : p.failedBy) until = std::max(until, kept.until);
  return until;
}

// The player of `key` is back with a new session, within FAIL_WINDOW of its match and having
// given up when the game gives up (or, its WITHDRAW lost, no sooner): a joiner its host's count
// never showed failed to join, and a paired host whose joiner it never showed failed with it.
void MasterServer::judgeReturn(uint64_t key, Game& g, Player& p, double now) {
  if (p.peer == 0) return;
  const uint64_t peer = p.peer;
  const double since = now - p.matchedAt;
  const double givesUpAfter = p.bJoiner ? JOIN_FAILS_AFTER : HOST_FAILS_AFTER;
  // Without a WITHDRAW, only a joiner its host's count showed is known to have taken its match:
  // another may have stalled, or lost the match, and its return is a registration's retry.
  const bool bGaveUp = p.bEnded ? p.endedAt - p.matchedAt >= givesUpAfter && p.endedAt - p.lastSentAt <= JOIN_FAILED_BY
                                : since >= givesUpAfter && p.bJoiner && p.shownBy == peer;
  const bool bMet = p.bJoiner ? wasShown(key, peer, p.bEnded ? p.endedAt : now) : wasShown(peer, key, now);
  const bool bFailed = bGaveUp && !bMet && since <= FAIL_WINDOW;
  const bool bJoinerMet = bMet && p.bJoiner;
  const bool bLost = bFailed && isLostOnItsSide(key, p, now);
  if (bGaveUp || bMet) p.stoodAt = now;  // its own feet: it stood by its match
  const bool bPaired = p.bPaired;
  endMatch(key, g, p);
  if (bLost) lostJoin(key, p, peer, since, now);
  else if (bFailed && bPaired) judgePair(key, p, peer, now);
  else if (bFailed) failed(key, p, peer, since, now);
  if (bJoinerMet) creditMeeting(key, peer, now);  // last: it may move `p`
}

// The games of two addresses met: each game and each address's record says so. (A player's
// record may be made: no reference to one outlives this.)
void MasterServer::creditMeeting(uint64_t joiner, uint64_t host, double now) {
  const uint32_t a = ipOf(joiner), b = ipOf(host);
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
// a joiner's as a join gives up keeps its address's other sessions from that host (its own
// session is judged when it comes back), and shows its own feet.
void MasterServer::judgeWithdrawal(uint64_t key, Player& p, double now) {
  if (p.bJoiner ? p.shownBy == p.peer : wasShown(p.peer, key, now)) return;
  if (const double since = now - p.matchedAt; since < (p.bJoiner ? JOIN_FAILS_AFTER : HOST_FAILS_AFTER)) {
    if (p.bJoiner && since >= JOIN_TAKES && isHostedGame(p.peer, key, p.matchedAt)) return;
    return judgeNoShow(key, p, now);
  }
  p.stoodAt = now;
  if (p.bJoiner && now - p.lastSentAt <= JOIN_FAILED_BY && !isLostOnItsSide(key, p, now))
    keepAddressApart(ipOf(key), p.peer, now);
}

// The failed join of `joiner` was lost on its own side, and its first lately at that host.
bool MasterServer::isLostOnItsSide(uint64_t joiner, const Player& p, double now) const {
  const bool bLostThereBefore = p.lostWith == p.peer && now - p.lostAt < REJOIN_HOLD;
  return p.bJoiner && !bLostThereBefore && tookOthers(p.peer, joiner, p.matchedAt, now);
}

// `host`'s count showed a player of neither its address nor `joiner`'s arrive, shortly before
// `joiner` was matched with it or since, and still shows it a while later: it takes players, and
// a join to it that failed was lost on the joiner's side.
bool MasterServer::tookOthers(uint64_t host, uint64_t joiner, double matchedAt, double now) const {
  const Game* g = registry.find(host);
  if (!g) return false;
  return std::any_of(g->shown.begin(), g->shown.begin() + g->showing, [&](uint64_t other) {
    const Player* p = players.find(other);
    return p && isInGame(other, host) && ipOf(other) != ipOf(joiner) && ipOf(other) != ipOf(host) &&
           p->shownAt >= matchedAt - SHOW_TIME && now - p->shownAt >= LEAVE_GRACE;
  });
}

// A join lost on the joiner's side costs only the joiner: its host is neither blamed nor kept
// from it.
void MasterServer::lostJoin(uint64_t player, Player& p, uint64_t host, double since, double now) {
  ++counted.failedJoins;
  p.lostWith = host;
  p.lostAt = now;
  lines.write("lost", now, [&] {
    return stringFormat("lost: %s came back %.0f s after its match: its join to %s, which took others meanwhile, was lost on its side",
                        addressOf(player).toString().c_str(), since, addressOf(host).toString().c_str());
  });
}

// Two waiting games paired did not meet, and `player` gave up as the game does: where its partner
// did too (withdrew or came back no sooner than the game gives up), the meeting was lost between
// them and nobody is blamed; the two are only kept apart. A partner that has not stood by yet is
// judged once a join would have given up (`judgeSuspects`).
void MasterServer::judgePair(uint64_t player, Player& p, uint64_t partner, double now) {
  p.apartFrom = partner;
  p.apartUntil = now + REJOIN_HOLD;
  const Player* other = players.find(partner);
  if (other && other->stoodAt >= p.matchedAt) return;
  Player& suspect = other ? *players.find(partner) : insertWithin(players, partner, "players", counted.evictedPlayers, now);
  suspect.suspectedBy = player;
  suspect.suspectedSince = players.find(player)->matchedAt;
}

// Paired games whose partner gave up on them, and that have not stood by their match since it
// would have given up: each failed its partner.
void MasterServer::judgeSuspects(double now) {
  std::vector<std::pair<uint64_t, uint64_t>> failedPairs;  // suspect, witness
  players.forEach([&](uint64_t key, Player& p) {
    if (p.suspectedBy == 0 || now - p.suspectedSince < JOIN_FAILED_BY + LEAVE_GRACE) return;
    if (p.stoodAt < p.suspectedSince) failedPairs.emplace_back(key, p.suspectedBy);
    p.suspectedBy = 0;
  });
  for (const auto& [suspect, witness] : failedPairs) {
    ++counted.failedJoins;
    lines.write("failed", now, [&] {
      return stringFormat("failed: %s did not meet %s, which gave up on it as the game does",
                          addressOf(suspect).toString().c_str(), addressOf(witness).toString().c_str());
    });
    countFailure(suspect, ipOf(witness), 1.0, now);
  }
}

void MasterServer::keepAddressApart(uint32_t ip, uint64_t game, double now) {
  AddressRecord& address = addressRecord(ip, now);
  address.apartFrom = game;
  address.apartUntil = now + REJOIN_HOLD;
}

// `host` hosted a game of its own when `joiner` was sent to it (not a waiting game paired with it).
// A joiner may come and go there before its host speaks: the game puts its heartbeat off to a
// second after the last arrival or departure, and a full host is silent, so its count tells
// nothing of a quick leaver.
bool MasterServer::isHostedGame(uint64_t host, uint64_t joiner, double matchedAt) const {
  const Game* g = registry.find(host);
  const Player* other = players.find(host);
  return g && g->heartbeat.bHosting && g->registeredAt <= matchedAt && !(other && other->peer == joiner);
}

// A session that withdraws while its partner still tries to meet it never showed up: that counts
// against it, from any port. Its partner still tries when it is the waiting game it was paired
// with, or the game it was sent to join, hosting since then.
void MasterServer::judgeNoShow(uint64_t key, const Player& p, double now) {
  const Game* partner = registry.find(p.peer);
  if (!partner || partner->registeredAt > p.matchedAt) return;
  const Player* other = players.find(p.peer);
  const bool bPairStillTries = other && other->peer == key && !other->bEnded;
  const bool bHostStillTakes = p.bJoiner && partner->heartbeat.bHosting && (!other || other->peer != key);
  if (!bPairStillTries && !bHostStillTakes) return;
  if (bHostStillTakes) dropUnsure(p.peer, *registry.find(p.peer), key, now);
  countNoShow(key, p.peer, now, [&] {
    return stringFormat("failed: %s withdrew %.1f s after its match with %s, which was still trying",
                        addressOf(key).toString().c_str(), now - p.matchedAt, addressOf(p.peer).toString().c_str());
  });
}

// `host`'s count showed `joiner` until it left (at `leftAt`, as far as the lobby knows).
bool MasterServer::wasShown(uint64_t joiner, uint64_t host, double leftAt) const {
  const Player* p = players.find(joiner);
  if (!p || p->shownBy != host) return false;
  return !p->bUnshown || p->unshownAt - p->matchedAt >= JOIN_FAILS_AFTER || leftAt - p->unshownAt <= LEAVE_GRACE;
}

// Kept from `suspect` for a while, and counted against it.
void MasterServer::failed(uint64_t player, Player& p, uint64_t suspect, double since, double now) {
  ++counted.failedJoins;
  // One that failed with another game a moment ago shares the blame between the two.
  const bool bShared = p.apartFrom != 0 && p.apartFrom != suspect && now < p.apartUntil;
  p.apartFrom = suspect;
  p.apartUntil = now + REJOIN_HOLD;
  keepAddressApart(ipOf(player), suspect, now);
  lines.write("failed", now, [&] {
    return stringFormat("failed: %s came back %.0f s after its match: it could not meet %s%s",
                        addressOf(player).toString().c_str(), since, addressOf(suspect).toString().c_str(),
                        bShared ? " (nor another game a moment before: half counted)" : "");
  });
  countFailure(suspect, ipOf(player), bShared ? 0.5 : 1.0, now);
}

// A failure of `suspect` seen by a player of `ip`, newest first, one entry per address at its
// heaviest. The witness's word weighs by its own address's record; the failure also counts
// against the suspect's address.
void MasterServer::countFailure(uint64_t suspect, uint32_t ip, double weight, double now) {
  weight /= 1.0 + addressDoubt(ip, now);
  addressRecord(ipOf(suspect), now).blame += weight;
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

double MasterServer::doubtOf(const HostRecord& record, double now) {
  double doubt = 0.0;
  for (const Failure& f : record.failures)
    if (f.ip != 0 && f.at + FAILURE_MEMORY > now) doubt += f.weight;
  return doubt;
}

// The doubt of a game's own record, or what its address's record gives its sessions (a game
// that met another address's lately is spared that); `bInherited` when the latter counts.
int MasterServer::rankOf(uint64_t key, const Game* g, double now, bool& bInherited, bool& bFromAddress, int* patience) const {
  const HostRecord* record = hosts.find(key);
  const double own = record ? doubtOf(*record, now) : 0.0;
  const Player* p = players.find(key);
  const bool bOwnFeet = hasOwnFeet(key, now);
  const AddressRecord* address = addresses.find(ipOf(key));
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
bool MasterServer::hasOwnFeet(uint64_t key, double now) const {
  const Player* p = players.find(key);
  const auto lately = [now](double at) { return at >= 0.0 && now - at < AddressRecord::MEMORY; };
  return p && (lately(p->metAt) || lately(p->stoodAt));
}

void MasterServer::rerank(uint64_t key, Game& g, double now) {
  g.bHeld = isHeld(key, now);
  g.patience = 0;
  g.rank = rankOf(key, &g, now, g.bRankInherited, g.bRankFromAddress, &g.patience);
}

AddressRecord& MasterServer::addressRecord(uint32_t ip, double now) {
  AddressRecord* record = addresses.find(ip);
  if (!record) record = &insertWithin(addresses, ip, "address records", counted.evictedAddresses, now);
  record->fadeTo(now);
  return *record;
}

double MasterServer::addressDoubt(uint32_t ip, double now) const {
  const AddressRecord* record = addresses.find(ip);
  return record ? record->doubtAt(now) : 0.0;
}

// `key` indexed again as its record now says.
void MasterServer::refile(uint64_t key, double now) {
  Game* g = registry.find(key);
  if (!g) return;
  unindex(key, *g);
  rerank(key, *g, now);
  index(key, *g);
}

void MasterServer::hold(uint64_t host, HostRecord& record, double now) {
  const bool bWasHeld = now < record.heldUntil;
  record.heldUntil = now + HOST_HOLD;
  refile(host, now);
  if (bWasHeld) return;
  ++counted.held;
  log("held", now,
      stringFormat("held %s: players of several addresses could not meet it; it gets none for %.0f s",
                   addressOf(host).toString().c_str(), HOST_HOLD));
}

bool MasterServer::isHeld(uint64_t key, double now) const {
  const HostRecord* record = hosts.find(key);
  return record && now < record->heldUntil;
}

// What a hosting heartbeat shows of the players sent to its game: a rise of `risen` in its
// count shows that many arrived, all of them when it is as many as were sent (else which ones,
// their own feet tell); one sent more than SHOW_TIME ago that it still does not show no longer
// takes a place. Its absence alone blames nobody: a count can miss a player that came and left
// between two heartbeats, and a full host is silent.
void MasterServer::review(uint64_t key, Game& g, int risen, double now) {
  const int shown = std::clamp(risen, 0, g.pending);
  if (shown == g.pending) credit(key, g, shown, now);
  else if (shown > 0) beUnsure(key, g, shown);
  dropSent(g, shown);
  int stale = 0;
  while (stale < g.pending && g.sent[stale].at + SHOW_TIME < now) ++stale;
  dropSent(g, stale);
}

// Of the players sent to `host`, `arrived` came: each is unsure until its feet tell.
void MasterServer::beUnsure(uint64_t host, Game& g, int arrived) {
  for (int i = 0; i < g.pending && g.unsureCount < MAX_PLAYERS; ++i)
    if (const Player* p = players.find(g.sent[size_t(i)].player); p && p->peer == host)
      g.unsure[size_t(g.unsureCount++)] = g.sent[size_t(i)].player;
  g.unsureArrived = std::min(g.unsureArrived + arrived, g.unsureCount);
}

// `absent`, one of the players `host` is unsure of, never came: once as many are left as came,
// those came.
void MasterServer::dropUnsure(uint64_t host, Game& g, uint64_t absent, double now) {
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
int MasterServer::leftSinceShown(uint64_t host, const Game& g) const {
  int left = 0;
  for (int i = 0; i < g.showing; ++i) left += isInGame(g.shown[size_t(i)], host) ? 0 : 1;
  return left;
}

// `host`'s count showed `player`, which has neither withdrawn nor been matched since (its
// match judged, it stays in the game all the same).
bool MasterServer::isInGame(uint64_t player, uint64_t host) const {
  const Player* p = players.find(player);
  return p && p->shownBy == host && (p->peer == host || (p->peer == 0 && p->bStays)) && !p->bEnded;
}

// The oldest `count` players sent to `host` arrived, as its count shows.
void MasterServer::credit(uint64_t host, Game& g, int count, double now) {
  for (int i = 0; i < count; ++i) creditArrival(host, g, g.sent[size_t(i)].player, now);
}

void MasterServer::creditArrival(uint64_t host, Game& g, uint64_t player, double now) {
  Player* p = players.find(player);
  if (!p || p->peer != host) return;
  p->shownBy = host;
  p->shownAt = p->stoodAt = now;
  if (g.showing < MAX_PLAYERS) g.shown[size_t(g.showing++)] = player;
}

// The players a count showed that are still there (matched to `host`, not withdrawn) must fit
// in its count: a count below them shows the newest gone then. Whether they left or it never
// had them is told when they come back.
void MasterServer::recount(uint64_t host, Game& g, int clients, double now) {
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

void MasterServer::addSent(Game& host, uint64_t player, double now) {
  if (host.pending == MAX_PLAYERS) dropSent(host, 1);
  host.sent[size_t(host.pending++)] = {now, player};
}

void MasterServer::dropSent(Game& host, int count) {
  if (count <= 0) return;
  std::move(host.sent.begin() + count, host.sent.begin() + host.pending, host.sent.begin());
  host.pending -= count;
}

// `player` is not on its way to `host` (any more): its place is free.
void MasterServer::unsend(uint64_t host, uint64_t player) {
  Game* g = registry.find(host);
  if (!g || !isSent(*g, player)) return;
  unindex(host, *g);
  removeSent(*g, player);
  index(host, *g);
}

bool MasterServer::isSent(const Game& host, uint64_t player) {
  const auto end = host.sent.begin() + host.pending;
  return std::find_if(host.sent.begin(), end, [player](const Sent& s) { return s.player == player; }) != end;
}

void MasterServer::removeSent(Game& host, uint64_t player) {
  const auto end = host.sent.begin() + host.pending;
  const auto it = std::find_if(host.sent.begin(), end, [player](const Sent& s) { return s.player == player; });
  if (it == end) return;
  std::move(it + 1, end, it);
  --host.pending;
}

// A new entry for `key`; a full table first forgets its oldest entry that does not matter (the
// log names a few each minute, the summary counts them all).
template <class V>
V& MasterServer::insertWithin(FlatMap<V>& table, uint64_t key, const char* what, uint64_t& evictedHere, double now) {
  bool bEvicted = false;
  V& value = table.insertWithin(key, limits.trackedAddresses, bEvicted, [now](const V& v) { return matters(v, now); });
  if (bEvicted) {
    ++counted.evicted;
    ++evictedHere;
    lines.write("evicted", now, [&] { return stringFormat("full: the oldest of %zu %s forgotten", table.size(), what); });
  }
  return value;
}

void MasterServer::remember(uint64_t player, uint64_t peer, bool bJoiner, bool bPaired, double now) {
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
void MasterServer::endMatch(uint64_t player, Game& g, Player& p) {
  if (p.peer == 0) return;
  if (p.bJoiner) unsend(p.peer, player);
  else removeSent(g, p.peer);
  p.peer = 0;
}

// When `player` began to be kept from `host`, by its own failure or by one of its address's
// (unless that address's games meet others); HUGE_VAL when it is not kept from it.
double MasterServer::apartSince(uint64_t player, uint64_t host, double now) const {
  const Player* p = players.find(player);
  if (p && p->apartFrom == host && now < p->apartUntil) return p->apartUntil - REJOIN_HOLD;
  // A game of an address that failed it, unless that game's own feet have spoken since or it is
  // untried and did not just follow a no-show there (its address's record gives it a rank).
  const Game* other = registry.find(host);
  const bool bUntried = other && !other->bHopped && !players.find(host);
  if (p && !bUntried && !hasOwnFeet(host, now))
    for (const Player::Kept& kept : p->failedBy)
      if (kept.ip == ipOf(host) && now < kept.until) return kept.until - REJOIN_HOLD;
  const AddressRecord* address = addresses.find(ipOf(player));
  if (address && address->apartFrom == host && now < address->apartUntil && address->metAt(now) < ADDRESS_MET)
    return address->apartUntil - REJOIN_HOLD;
  return HUGE_VAL;
}

// An undoubted player kept from `host` for a join's time may go there when nobody else is there.
bool MasterServer::mayReturn(uint64_t player, uint64_t host, double now) const {
  return registry.find(player)->rank <= OWN_RANK_FORGIVEN && !isApart(host, player, now) &&
         now - apartSince(player, host, now) >= JOIN_FAILED_BY;
}

// The match of `g` may go out again: it is fresh and both sides are in the sessions matched.
bool MasterServer::canResend(const Game& g, const Player& p, double now) const {
  // A paired host waits MATCH_TIME for its joiner; a hosted game takes it as long as a join tries.
  const double fresh = p.bPaired ? MATCH_TIME : JOIN_FAILED_BY;
  if (p.peer == 0 || now - p.matchedAt >= fresh || g.registeredAt > p.matchedAt) return false;
  const Game* peer = registry.find(p.peer);
  return peer && peer->registeredAt <= p.matchedAt;
}

// The same match to both sides; the joiner's place at the host counts from now.
void MasterServer::resend(uint64_t key, Game& g, Player& p, double now, std::vector<Outgoing>& out) {
  p.lastSentAt = now;
  Game& peer = *registry.find(p.peer);
  const bool bSelfHosts = !p.bJoiner;
  const NetAddress self = addressOf(key), other = addressOf(p.peer);
  sendMatch(g, self, bSelfHosts, other, peer, out);
  sendMatch(peer, other, !bSelfHosts, self, g, out);
  Game& host = bSelfHosts ? g : peer;
  const uint64_t joiner = bSelfHosts ? p.peer : key;
  if (isSent(host, joiner)) {
    removeSent(host, joiner);
    addSent(host, joiner, now);
  }
  ++counted.resent;
  log("resent", now, "match sent again to " + self.toString() + " (with " + other.toString() + ")");
}

// A joiner's WITHDRAW frees its place at its host at once, for the best waiting game.
void MasterServer::onWithdraw(NetAddress from, double now, std::vector<Outgoing>& out) {
  const uint64_t key = keyOf(from);
  uint64_t freed = 0;
  if (Player* p = players.find(key); p && p->peer == 0 && p->bStays) p->bEnded = true;  // it leaves its game
  if (Player* p = players.find(key); p && p->peer != 0 && !p->bEnded) {
    const uint64_t peer = p->peer;
    const bool bJoiner = p->bJoiner;
    judgeWithdrawal(key, *p, now);  // may move `p`
    p = players.find(key);
    p->bEnded = true;
    p->endedAt = now;
    if (bJoiner) unsend(peer, key), freed = peer;
  }
  if (const Game* host = freed ? registry.find(freed) : nullptr; host && freePlaces(*host) > 0) match(freed, now, out);
  if (!registry.count(key)) return;
  forget(key);
  ++counted.withdrawals;
  log("withdrawn", now, "withdrawn: " + from.toString());
}

bool MasterServer::isIndexSound() const {
  size_t entries = 0, open = 0;
  for (const auto& [name, pool] : pools) {
    for (const auto& [rank, at, key] : pool.waiting)
      if (const Game* g = registry.find(key);
          !g || g->pool != name || !isWaiting(*g) || g->registeredAt != at || g->rank != rank)
        return false;
    for (const auto& [rank, at, key] : pool.hosts)
      if (const Game* g = registry.find(key);
          !g || g->pool != name || freePlaces(*g) <= 0 || g->offeredAt != at || g->rank != rank)
        return false;
    entries += openIn(pool);
    for (const auto* filed : {&pool.waiting, &pool.hosts})
      for (const auto& [rank, at, key] : *filed)
        if (registry.find(key)->bPoolShared != (openIn(pool) > 1)) return false;
  }
  registry.forEach([&](uint64_t, const Game& g) { open += (isWaiting(g) ? 1 : 0) + (freePlaces(g) > 0 ? 1 : 0); });
  return entries == open;
}

MasterServer::IndexEntry MasterServer::indexEntryOf(const Game& g) const {
  return {g.registeredAt, g.offeredAt, g.rank, isWaiting(g), freePlaces(g) > 0};
}

void MasterServer::index(uint64_t key, const Game& g) {
  const IndexEntry e = indexEntryOf(g);
  if (!e.bWaiting && !e.bRoom) return;
  Pool& pool = pools[g.pool];
  const size_t before = openIn(pool);
  if (before == 1) keepCompany(pool, true);
  g.bPoolShared = before > 0;
  if (e.bWaiting) pool.waiting.emplace(e.rank, e.registeredAt, key);
  if (e.bRoom) pool.hosts.emplace(e.rank, e.offeredAt, key);
}

void MasterServer::unindex(uint64_t key, const std::string& poolName, const IndexEntry& e) {
  if (!e.bWaiting && !e.bRoom) return;
  auto it = pools.find(poolName);
  if (it == pools.end()) return;
  if (e.bWaiting) it->second.waiting.erase({e.rank, e.registeredAt, key});
  if (e.bRoom) it->second.hosts.erase({e.rank, e.offeredAt, key});
  if (openIn(it->second) == 0) pools.erase(it);
  else if (openIn(it->second) == 1) keepCompany(it->second, false);
}

// The one game of `pool` has company in it (or no longer has).
void MasterServer::keepCompany(const Pool& pool, bool bCompany) {
  const auto& [rank, at, key] = pool.waiting.empty() ? *pool.hosts.begin() : *pool.waiting.begin();
  if (const Game* g = registry.find(key)) g->bPoolShared = bCompany;
}

void MasterServer::forget(uint64_t key) {
  Game* g = registry.find(key);
  if (!g) return;
  unindex(key, *g);
  if (auto count = gamesPerIp.find(ipOf(key)); count != gamesPerIp.end() && --count->second <= 0)
    gamesPerIp.erase(count);
  registry.erase(key);
}

// A waiting game joins the best host of its pool, or pairs with the best waiting game there
// when that pair has the better record (a pair is as good as its worse side); a host with room
// and a clean record takes the best waiting games. Each step is a look-up in the game's pool.
void MasterServer::match(uint64_t key, double now, std::vector<Outgoing>& out) {
  const Game& g = *registry.find(key);
  if (!g.bPoolShared) return;  // alone in its pool: nobody to meet
  if (isWaiting(g)) {
    // A doubted game meets a doubted one first: a ghost then costs the honest nothing. One
    // failure of its own (a lost join) does not make it so: it meets the best game waiting.
    const bool bDoubted = g.bRankFromAddress ? g.rank > 0 : g.rank > OWN_RANK_FORGIVEN;
    if (const uint64_t alike = bDoubted ? pickWaiting(key, g.pool, now, true, 1) : 0)
      return pair(key, alike, now, out);
    // A doubted game takes a place at a host only when it has waited for its doubt beyond one
    // failure (lost datagrams can cost an honest game that much).
    const bool bPatient = now - g.registeredAt >= std::max(g.rank - OWN_RANK_FORGIVEN, 0) * PATIENCE;
    bool bKeptFromHost = false;
    const uint64_t host = bPatient ? pickHost(key, g.pool, now, bKeptFromHost) : 0;
    const uint64_t partner = pickWaiting(key, g.pool, now, true);
    const int hostRank = host ? registry.find(host)->rank : 0;
    const bool bHostBetter = partner ? !bKeptFromHost && hostRank <= std::max(g.rank, registry.find(partner)->rank)
                                     : now - g.registeredAt >= hostRank * PATIENCE;
    if (host && bHostBetter) return joinHost(key, host, now, out);
    if (const uint64_t other = partner ? partner : pickRetry(key, g, now)) pair(key, other, now, out);
    return;
  }
  if (g.rank > 0) return;  // found by waiting games when nobody better has room
  // Each join takes a waiting game out of the pool and a place from the host; doubted ones find
  // hosts on their own asks.
  while (freePlaces(g) > 0)
    if (const uint64_t player = pickWaiting(key, g.pool, now, false); player && registry.find(player)->rank == 0)
      joinHost(player, key, now, out);
    else return;
}

// The best host with room (least doubted, then least recently sent a player) that `player` may
// meet; a host found held is taken out of the index. When there is none, one it has been kept
// from for a join's time (`bKeptFrom`).
uint64_t MasterServer::pickHost(uint64_t player, const std::string& poolName, double now, bool& bKeptFrom) {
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
    const Game& g = *registry.find(host);
    if (isHeld(host, now)) {
      registry.find(host)->bHeld = true;
      it = hostsWithRoom.erase(it);
      if (openIn(pool->second) == 1) keepCompany(pool->second, false);
      continue;
    }
    // Nor does such a game and a host of its address.
    if (ipOf(player) == ipOf(host) && registry.find(player)->bRankInherited) {
      ++it;
      continue;
    }
    if (mayMeet(player, host, now)) {
      if (g.pending == 0 || now - g.sent[0].at <= SHOW_SOON) return host;
      if (!slow) slow = host, slowRank = rank + 1;  // as if a step more doubted
    } else if (!keptFrom && mayReturn(player, host, now)) {
      keptFrom = host;
    }
    ++it;
  }
  bKeptFrom = !slow && keptFrom;
  return slow ? slow : keptFrom;
}

// The best waiting game of the pool (least doubted, then longest waiting) that `other` may meet
// and that still asks; to pair, each side must have waited long enough for the other's doubt.
uint64_t MasterServer::pickWaiting(uint64_t other, const std::string& poolName, double now, bool bPairing,
                                   int fromRank) const {
  auto pool = pools.find(poolName);
  if (pool == pools.end()) return 0;
  const Game& self = *registry.find(other);
  const auto& waiting = pool->second.waiting;
  int looked = 0;
  for (auto it = waiting.lower_bound({fromRank, -HUGE_VAL, 0}); it != waiting.end(); ++it) {
    const auto& [rank, since, key] = *it;
    if (++looked > CANDIDATES) break;
    const Game& g = *registry.find(key);
    if (key == other || !mayMeet(key, other, now)) continue;
    // A host takes none of an address that failed it itself (such a game may still find it),
    // unless that game's own feet have spoken lately (as when it looks for a host).
    if (!bPairing && !hasOwnFeet(key, now) && wasFailedBy(other, ipOf(key), now)) continue;
    // Doubted for their address's record, two games of that address tell nothing of each other.
    if (bPairing && ipOf(key) == ipOf(other) && (self.bRankInherited || g.bRankInherited)) continue;
    if (!bPairing || (now - g.lastHeard <= ASK_SILENCE && !isHeld(key, now) && mayPair(other, self, key, g, now))) return key;
  }
  return 0;
}

// Two doubted games risk nobody honest. One failure of a game's own is forgiven. A clean game
// that another game failed lately meets no doubted one: it has paid once already.
bool MasterServer::mayPair(uint64_t aKey, const Game& a, uint64_t bKey, const Game& b, double now) const {
  if (a.rank > 0 && b.rank > 0) return true;
  if ((a.rank > 0 && wasFailedLately(bKey, now)) || (b.rank > 0 && wasFailedLately(aKey, now))) return false;
  return now - a.registeredAt >= patienceRank(b) * PATIENCE && now - b.registeredAt >= patienceRank(a) * PATIENCE;
}

// The game `key` last failed with, when each of the two came back from their match as the game
// gives up (a lost join, not a no-show), neither is doubted and it still asks: with nobody else
// to meet, the two try again.
uint64_t MasterServer::pickRetry(uint64_t key, const Game& g, double now) const {
  const Player* p = players.find(key);
  const uint64_t other = p && now < p->apartUntil ? p->apartFrom : 0;
  const Player* q = other ? players.find(other) : nullptr;
  const Game* o = other ? registry.find(other) : nullptr;
  if (!q || !o || q->apartFrom != key || now >= q->apartUntil || o->pool != g.pool || !isWaiting(*o)) return 0;
  if (g.rank > OWN_RANK_FORGIVEN || o->rank > OWN_RANK_FORGIVEN || now - o->lastHeard > ASK_SILENCE) return 0;
  if (isHeld(key, now) || isHeld(other, now) || wasFailedBy(key, ipOf(other), now) || wasFailedBy(other, ipOf(key), now))
    return 0;
  return other;
}

bool MasterServer::wasFailedBy(uint64_t key, uint32_t ip, double now) const {
  const Player* p = players.find(key);
  return p && std::any_of(p->failedBy.begin(), p->failedBy.end(), [&](const Player::Kept& k) { return k.ip == ip && now < k.until; });
}

bool MasterServer::wasFailedLately(uint64_t key, double now) const {
  const Player* p = players.find(key);
  return p && std::any_of(p->failedBy.begin(), p->failedBy.end(), [now](const Player::Kept& k) { return now < k.until; });
}

int MasterServer::patienceRank(const Game& g) {
  return std::max(g.patience, g.bRankFromAddress ? g.rank : g.rank - OWN_RANK_FORGIVEN);
}

void MasterServer::joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(host);
  unindex(key, g);
  unindex(host, o);
  addSent(o, key, now);
  o.offeredAt = now;
  g.bMatched = true;
  remember(key, host, true, false, now);
  AddressRecord& address = addressRecord(ipOf(key), now);
  address.lastJoiner = key;
  address.joinedAt = now;
  address.notePort(uint16_t(key & 0xFFFF));
  const NetAddress self = addressOf(key), peer = addressOf(host);
  sendMatch(g, self, false, peer, o, out);
  sendMatch(o, peer, true, self, g, out);
  index(host, o);
  ++counted.matches;
  log("matched", now, "matched " + self.toString() + " into the game hosted by " + peer.toString());
}

// Of two waiting games the one with the better record hosts (a held one never, when the other
// is not), else the one that waited longer.
void MasterServer::pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(partner);
  unindex(key, g);
  unindex(partner, o);
  const bool bSelfHeld = isHeld(key, now), bPartnerHeld = isHeld(partner, now);
  const bool bSelfHosts = bSelfHeld != bPartnerHeld ? bPartnerHeld
                          : g.rank != o.rank       ? g.rank < o.rank
                                                   : g.registeredAt <= o.registeredAt;
  g.bMatched = o.bMatched = true;
  Game& host = bSelfHosts ? g : o;
  addSent(host, bSelfHosts ? partner : key, now);
  host.offeredAt = now;
  remember(key, partner, !bSelfHosts, true, now);
  remember(partner, key, bSelfHosts, true, now);
  const NetAddress self = addressOf(key), peer = addressOf(partner);
  sendMatch(g, self, bSelfHosts, peer, o, out);
  sendMatch(o, peer, !bSelfHosts, self, g, out);
  ++counted.matches;
  log("matched", now,
      "matched " + self.toString() + " with " + peer.toString() + ", host " + (bSelfHosts ? self : peer).toString());
}

void MasterServer::queueForExpiry(uint64_t key, Game& g, double at) {
  if (expiryQueue.size() >= 8 * registry.size() + 64) {
    expiryQueue.clear();
    registry.forEach([this](uint64_t other, Game& game) {
      expiryQueue.emplace_back(game.lastHeard, other);
      game.queuedAt = game.lastHeard;
    });
    std::sort(expiryQueue.begin(), expiryQueue.end());
  }
  expiryQueue.emplace_back(at, key);
  g.queuedAt = at;
}

// Games silent for longer than `expiry` are forgotten, at most a quarter of it late.
void MasterServer::expire(double now) {
  while (!expiryQueue.empty() && expiryQueue.front().first + expiry < now) {
    const auto [at, key] = expiryQueue.front();
    expiryQueue.pop_front();
    Game* g = registry.find(key);
    if (!g || g->queuedAt != at) continue;  // forgotten, or queued again later
    if (g->lastHeard + expiry < now) {
      forget(key);
      ++counted.expired;
    } else {
      queueForExpiry(key, *g, g->lastHeard);
    }
  }
}

std::vector<MasterServer::Outgoing> MasterServer::tick(double now) {
  expire(now);
  if (now >= nextPrune) prune(now);
  lines.roll(now);
  if (nextSummary < 0.0) nextSummary = now + SUMMARY_INTERVAL;
  if (now >= nextSummary) summarize(now);
  return {};
}

void MasterServer::prune(double now) {
  buckets.prune(now);
  judgeSuspects(now);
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
  players.eraseIf([this, now](uint64_t, const Player& p) {
    return p.peer == 0 && keptUntil(p) + expiry <= now && now - std::max(p.metAt, p.stoodAt) >= AddressRecord::MEMORY;
  });
  addresses.eraseIf([now](uint64_t, const AddressRecord& a) {
    return a.apartUntil <= now && a.doubtAt(now) < 0.01 && a.metAt(now) < 0.01 && now - a.joinedAt > FAIL_WINDOW;
  });
  hosts.eraseIf([now](uint64_t, const HostRecord& r) {
    return r.heldUntil <= now && (r.failures[0].ip == 0 || r.failures[0].at + FAILURE_MEMORY <= now);
  });
  nextPrune = now + PRUNE_INTERVAL;
}

void MasterServer::summarize(double now) {
  size_t hosting = 0;
  for (const auto& [name, pool] : pools) hosting += pool.hosts.size();
  const Counters& c = counted;
  log("summary", now, stringFormat(
      "summary: %zu games (%zu hosts with room), %zu addresses; last minute: %llu registrations, "
      "%llu heartbeats, %llu matches, %llu sent again, %llu failed joins, %llu withdrawn, %llu expired, "
      "%llu refused, %llu invalid, %llu throttled, %llu hosts held, %llu evicted from full tables "
      "(%llu players, %llu records of games, %llu address records)",
      registry.size(), hosting, gamesPerIp.size(), (unsigned long long)c.registrations,
      (unsigned long long)c.heartbeats, (unsigned long long)c.matches, (unsigned long long)c.resent,
      (unsigned long long)c.failedJoins, (unsigned long long)c.withdrawals, (unsigned long long)c.expired,
      (unsigned long long)c.refused, (unsigned long long)c.invalid, (unsigned long long)c.throttled,
      (unsigned long long)c.held, (unsigned long long)c.evicted, (unsigned long long)c.evictedPlayers,
      (unsigned long long)c.evictedGames, (unsigned long long)c.evictedAddresses));
  counted = Counters();
  nextSummary = now + SUMMARY_INTERVAL;
}
