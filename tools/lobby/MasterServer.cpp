/*
 * Brings waiting games together over datagrams: a heartbeat registers a game under its address and
 * port, keeps it alive and may at once produce match messages for two games. receive limits the
 * rate, parses and dispatches; the handlers update the registry, let the judge settle the records,
 * refile the game with the matcher and then look for a match. Replies are gathered in a list for
 * the caller. The matcher's index is ordered by fields of the registered games, so a game is
 * unfiled with its old values before it is filed with new ones. tick does the timed work: expiry,
 * pruning and the log.
 */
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

// The two callbacks let the judge free a place or change a record while the matcher's index is
// kept in step with it.
MasterServer::MasterServer(double interval, double expiry, Limits limits)
    : interval(interval),
      expiry(expiry),
      limits(limits),
      buckets(limits.trackedAddresses, limits.requestsPerSecond, limits.requestBurst),
      judge(
          registry, counted, lines, limits.trackedAddresses,
          [this](uint64_t host, uint64_t player) { unsend(host, player); },
          [this](uint64_t key, double now) { refile(key, now); }) {}

uint64_t MasterServer::keyOf(NetAddress a) { return lobbyKeyOf(a); }

NetAddress MasterServer::addressOf(uint64_t key) { return lobbyAddressOf(key); }

std::vector<std::string> MasterServer::takeLog() {
  std::vector<std::string> lines;
  // The swap leaves the member empty, so a line is handed out once.
  lines.swap(logLines);
  return lines;
}

bool MasterServer::isPlausible(const MasterServerDatagram::Heartbeat& h) {
  const auto finite = [](float v) { return std::isfinite(v) && std::fabs(v) <= 2.0f; };
  // The bound on the version also keeps the rounding in poolOf within range: less than 1e6, times
  // 1000, is at most 1e9.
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
  // 1.2341 and 1.2344 both give 1234 and share a pool; 1.2346 gives 1235 and does not.
  pool += std::to_string(std::llround(h.version * 1000.0));
  if (h.bFriendsGame) {
    pool += "\nfriends\n";
    // Friends meet whatever the case of their keyword. The keyword of other games plays no part in
    // their pool. The cast matters because tolower is undefined for negative values.
    for (char c : h.keyword) pool += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return pool;
}

void MasterServer::send(NetAddress to, uint32_t from, const MasterServerDatagram::Reply& reply,
                        std::vector<Outgoing>& out) {
  Packet p(Packet::MODE_SKIP1, 256);
  MasterServerDatagram::writeReply(p, reply);
  out.push_back({to, std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize()), from});
}

// Tells one side of a match about the other, so each match needs two calls with the roles swapped.
// `bHost` is the role of the receiver, and the message leaves from the lobby address that the
// receiver last wrote to.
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
  // An empty or oversized datagram is never copied: the packet gets a size of one byte just to
  // exist, `bRead` stays false and the datagram counts as invalid, not as read.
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
  // A game that asked for no reply is turned away silently.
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
  // The limits hold for new games only: a registered one goes on even when its address or the
  // server is full.
  if (Game* known = registry.find(keyOf(from))) return known;
  int& fromIp = gamesPerIp[from.getIP()];
  const bool bAddressFull = fromIp >= limits.gamesPerAddress;
  if (bAddressFull || int(registry.size()) >= limits.games) {
    // The look-up above made an entry of zero for an unknown address. It is taken out again, so
    // that refused addresses do not pile up in the map or count in the summary.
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
  // The tag may stand anywhere in the name; the whole name still decides the pool.
  if (h.gameName.find(kGameTag) == std::string::npos)
    return refuse(from, to, h, "This master server matches QZ5 games only.", out);
  bool bNew = false;
  Game* found = admit(h, from, to, bNew, out);
  if (!found) return;
  const uint64_t key = keyOf(from);
  Game& g = *found;
  // Queues a steady sender once per quarter of the expiry instead of on each heartbeat: with an
  // expiry of 60 s, at most every 15 s. expire looks at `lastHeard` before it drops a game, so the
  // older entry does no harm.
  if (bNew || now - g.queuedAt >= expiry / 4) queueForExpiry(key, g, now);
  ++counted.heartbeats;
  if (h.bReplyRequested) ++counted.registrations;
  g.lastHeard = now;
  g.lobbyIp = to;
  // Still waiting in the session that was matched, and asking (or registering) again: it never
  // saw its match (a game that registers takes none).
  LobbyPlayer* p = judge.player(key);
  // On this path the new heartbeat is not stored and the game is not refiled: it stays matched,
  // and both sides get the match they were given before.
  if (!bNew && !h.bHosting && !g.heartbeat.bHosting && g.bMatched && p && judge.canResend(g, *p, now)) {
    if (h.bReplyRequested) sendRegistered(from, to, out);
    return resend(key, g, *p, now, out);
  }
  const MasterServerDatagram::Heartbeat& was = g.heartbeat;
  // Compares the raw fields, so a keyword that changed only in case also counts as a change. That
  // costs a refiling into the same pool and nothing more.
  const bool bPoolChanged = bNew || h.gameName != was.gameName || h.version != was.version ||
                            h.bFriendsGame != was.bFriendsGame || h.keyword != was.keyword;
  // Taken before the session, heartbeat or rank changes: the index finds an entry only by the
  // exact rank, time and key it was filed with.
  const LobbyMatcher::IndexEntry before = LobbyMatcher::entryOf(g);
  const bool bNewSession = bNew || h.bReplyRequested;
  uint64_t letDown = 0;  // a partner it let down
  uint64_t freed = 0;    // a host whose place an earlier session of its address held
  if (bNewSession) {
    freed = judge.startSession(key, g, now);
  } else if (!h.bHosting && g.bMatched) {
    // Waiting past its match time: it never took its match (the game stops asking when it
    // does), which let its partner down; it waits anew, kept apart from nobody.
    letDown = judge.endIgnoredMatch(key, g);
    // Makes isWaiting true again. The new time puts the game behind those of its rank that have
    // waited longer.
    g.bMatched = false;
    g.registeredAt = now;
  }
  // A host's own client counts as one of its clients from its first hosting heartbeat on.
  const int shownBefore = was.bHosting ? was.clients : 1;
  std::string oldPool;
  if (bPoolChanged) {
    // The old name is kept because the entry must still be erased from the old pool.
    oldPool = std::move(g.pool);
    g.pool = poolOf(h);
  }
  g.heartbeat = h;
  if (h.bHosting) {
    judge.hostBeat(key, g, h.clients - shownBefore + (was.bHosting ? judge.leftSinceShown(key, g) : 0), h.clients, now);
  }
  // The rank leads the sort order of the index, so it has to be settled before the new entry is
  // taken.
  judge.rerank(key, g, now);
  const LobbyMatcher::IndexEntry after = LobbyMatcher::entryOf(g);
  // A heartbeat that changes none of these leaves the sets alone, for example a waiting game that
  // repeats itself with the same rank.
  const bool bIndexChanged = bPoolChanged || after.registeredAt != before.registeredAt ||
                             after.offeredAt != before.offeredAt || after.rank != before.rank ||
                             after.bWaiting != before.bWaiting || after.bRoom != before.bRoom;
  if (bIndexChanged) {
    if (!bNew) matcher.unindex(key, bPoolChanged ? oldPool : g.pool, before);
    matcher.index(key, g);
  }
  if (bNewSession) {
    // Those that asked for a reply were counted above; this adds the new games that did not, so
    // none is counted twice.
    if (!h.bReplyRequested) ++counted.registrations;
    logRegistration(h, from, now);
  }
  if (h.bReplyRequested) sendRegistered(from, to, out);
  // Counted once it is filed: the record files it again.
  if (letDown != 0) judge.ignoredMatch(key, letDown, now);
  // The freed host chooses first and may take the very game that sent this heartbeat. That is why
  // the game is looked up and tested afresh before its own turn below.
  if (const Game* host = freed ? registry.find(freed) : nullptr; host && LobbyMatcher::freePlaces(*host) > 0) match(freed, now, out);
  // Looked at on every heartbeat: places free (a WITHDRAW) and records change in between.
  if (const Game* self = registry.find(key); self && (LobbyMatcher::isWaiting(*self) || LobbyMatcher::freePlaces(*self) > 0)) match(key, now, out);
}

void MasterServer::logRegistration(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now) {
  lines.write("registered", now, [&] {  // built only when it is written
    return stringFormat("registered %s: %s%s%s, %d/%d players%s%s", from.toString().c_str(),
                        h.bHosting ? "hosting" : "waiting", h.bDoNotMatch ? ", ignoring ongoing games" : "",
                        h.bFriendsGame ? ", friends game" : "", h.clients, h.maxPlayers,
                        h.keyword.empty() ? "" : ", keyword ", printableKeyword(h.keyword).c_str());
  });
}

// `key` indexed again as its record now says.
void MasterServer::refile(uint64_t key, double now) {
  Game* g = registry.find(key);
  if (!g) return;
  // Unfiled before the new rank is set, since the entry is erased by the rank it was filed with.
  matcher.unindex(key, *g);
  judge.rerank(key, *g, now);
  matcher.index(key, *g);
}

// `player` is not on its way to `host` (any more): its place is free.
void MasterServer::unsend(uint64_t host, uint64_t player) {
  Game* g = registry.find(host);
  if (!g || !g->isSent(player)) return;
  // Players on their way count against the free places, so removing one can turn a full host into
  // one with room. With 4 places, 3 clients and 1 on its way, the host has no entry; after the
  // removal it is filed with one free place.
  matcher.unindex(host, *g);
  g->removeSent(player);
  matcher.index(host, *g);
}

// The same match to both sides; the joiner's place at the host counts from now.
void MasterServer::resend(uint64_t key, Game& g, const LobbyPlayer& p, double now, std::vector<Outgoing>& out) {
  judge.resent(key, now);
  // The peer must be registered here; onHeartbeat calls this only after judge.canResend has
  // agreed.
  Game& peer = *registry.find(p.peer);
  const bool bSelfHosts = !p.bJoiner;
  const NetAddress self = addressOf(key), other = addressOf(p.peer);
  sendMatch(g, self, bSelfHosts, other, peer, out);
  sendMatch(peer, other, !bSelfHosts, self, g, out);
  Game& host = bSelfHosts ? g : peer;
  const uint64_t joiner = bSelfHosts ? p.peer : key;
  // Taken out and added again only to renew the time. The number of players on their way stays the
  // same, so the index needs no change.
  if (host.isSent(joiner)) {
    host.removeSent(joiner);
    host.addSent(joiner, now);
  }
  ++counted.resent;
  log("resent", now, "match sent again to " + self.toString() + " (with " + other.toString() + ")");
}

// A joiner's WITHDRAW frees its place at its host at once, for the best waiting game.
void MasterServer::onWithdraw(NetAddress from, double now, std::vector<Outgoing>& out) {
  const uint64_t key = keyOf(from);
  // The judge is told even when the game is no longer registered; only a registered one is counted
  // and logged below.
  const uint64_t freed = judge.withdraw(key, now);
  if (const Game* host = freed ? registry.find(freed) : nullptr; host && LobbyMatcher::freePlaces(*host) > 0) match(freed, now, out);
  if (!registry.count(key)) return;
  forget(key);
  ++counted.withdrawals;
  log("withdrawn", now, "withdrawn: " + from.toString());
}

bool MasterServer::isIndexSound() const { return matcher.isSound(); }

void MasterServer::forget(uint64_t key) {
  Game* g = registry.find(key);
  if (!g) return;
  // Must come before the erase: the matcher looks up the keys it holds without testing for null,
  // so no key may outlive its game.
  matcher.unindex(key, *g);
  // An address leaves the map with its last game, so the size of the map is the number of
  // addresses in the summary.
  if (auto count = gamesPerIp.find(ipOf(key)); count != gamesPerIp.end() && --count->second <= 0)
    gamesPerIp.erase(count);
  registry.erase(key);
}

// A waiting game meets as the matcher chooses; a host with room takes waiting games while it has
// room for them.
void MasterServer::match(uint64_t key, double now, std::vector<Outgoing>& out) {
  // The key must be registered. A waiting game gets one decision per call. The host's loop below
  // comes to an end because each join takes a waiting game out of the pool and a place from the
  // host: with 8 places and 5 clients, it makes at most three joins.
  if (LobbyMatcher::isWaiting(*registry.find(key))) {
    const LobbyMatcher::Choice choice = matcher.forWaiting(key, now);
    if (choice.kind == LobbyMatcher::Choice::JOIN) joinHost(key, choice.other, now, out);
    else if (choice.kind == LobbyMatcher::Choice::PAIR) pair(key, choice.other, now, out);
    return;
  }
  while (const uint64_t player = matcher.joinerFor(key, now)) joinHost(player, key, now, out);
}

void MasterServer::joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(host);
  // Both are unfiled while their fields still match their entries; the lines below change the free
  // places, the turn and the matched flag.
  matcher.unindex(key, g);
  matcher.unindex(host, o);
  o.addSent(key, now);
  // Sends the host to the back of its rank, so hosts take turns: of two equals last offered at 10
  // and 20, the first is chosen at 30, and the next player gets the other.
  o.offeredAt = now;
  g.bMatched = true;
  judge.joined(key, host, now);
  const NetAddress self = addressOf(key), peer = addressOf(host);
  sendMatch(g, self, false, peer, o, out);
  sendMatch(o, peer, true, self, g, out);
  // Only the host is filed again. The joiner is matched and not hosting, so it has no entry to
  // file.
  matcher.index(host, o);
  ++counted.matches;
  log("matched", now, "matched " + self.toString() + " into the game hosted by " + peer.toString());
}

// Of two waiting games the one with the better record hosts (a held one never, when the other
// is not), else the one that waited longer.
void MasterServer::pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(partner);
  matcher.unindex(key, g);
  matcher.unindex(partner, o);
  // Decided before the judge notes the pair, so that the choice rests on the records as they
  // stood.
  const bool bSelfHosts = matcher.hostOfPair(key, partner, now) == key;
  // Neither game is filed again: both are matched and neither has sent a hosting heartbeat yet.
  // The host enters the index once such a heartbeat shows free places.
  g.bMatched = o.bMatched = true;
  Game& host = bSelfHosts ? g : o;
  // Noted already now, so that the partner's place is held when the host's first hosting heartbeat
  // arrives.
  host.addSent(bSelfHosts ? partner : key, now);
  host.offeredAt = now;
  judge.paired(bSelfHosts ? partner : key, bSelfHosts ? key : partner, now);
  const NetAddress self = addressOf(key), peer = addressOf(partner);
  sendMatch(g, self, bSelfHosts, peer, o, out);
  sendMatch(o, peer, !bSelfHosts, self, g, out);
  ++counted.matches;
  log("matched", now,
      "matched " + self.toString() + " with " + peer.toString() + ", host " + (bSelfHosts ? self : peer).toString());
}

void MasterServer::queueForExpiry(uint64_t key, Game& g, double at) {
  // Entries that have been replaced stay in the queue, so it is rebuilt with one entry per game
  // when they pile up: with 10 games, at 144 entries. The sort is needed because the registry is
  // not walked in order of time.
  if (expiryQueue.size() >= 8 * registry.size() + 64) {
    expiryQueue.clear();
    registry.forEach([this](uint64_t other, Game& game) {
      expiryQueue.emplace_back(game.lastHeard, other);
      game.queuedAt = game.lastHeard;
    });
    std::sort(expiryQueue.begin(), expiryQueue.end());
  }
  expiryQueue.emplace_back(at, key);
  // Set last, also after a rebuild: expire skips an entry whose time differs from this one.
  g.queuedAt = at;
}

// Games silent for longer than `expiry` are forgotten, at most a quarter of it late.
void MasterServer::expire(double now) {
  while (!expiryQueue.empty() && expiryQueue.front().first + expiry < now) {
    // A copy, because the pop and a possible rebuild of the queue destroy the entry itself.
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
  judge.judgeSuspects(now);
  if (now >= nextPrune) prune(now);
  lines.roll(now);
  // The first tick only sets the due time, so the first summary covers a whole interval.
  if (nextSummary < 0.0) nextSummary = now + SUMMARY_INTERVAL;
  if (now >= nextSummary) summarize(now);
  // Nothing to send: matches are made only while a datagram is being handled.
  return {};
}

void MasterServer::prune(double now) {
  buckets.prune(now);
  judge.prune(now, expiry);
  nextPrune = now + PRUNE_INTERVAL;
}

void MasterServer::summarize(double now) {
  const size_t hosting = matcher.hostsWithRoom();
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
  // Each summary tells of its own interval only, while the numbers of games, hosts and addresses
  // are those of the moment.
  counted = Counters();
  nextSummary = now + SUMMARY_INTERVAL;
}
