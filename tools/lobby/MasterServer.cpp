#include "MasterServer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {
constexpr double MATCH_HOLD = 15.0;  // a matched pair has this long to connect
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
  // The sender's bucket and game load while the datagram is read.
  buckets.prefetch(from.getIP());
  registry.prefetch(keyOf(from));
  if (!buckets.take(from.getIP(), now)) {
    ++counted.throttled;
    return out;
  }
  if (length == 0 || length > DATAGRAM_LIMIT) {
    ++counted.invalid;
    return out;
  }
  Packet p(Packet::MODE_SKIP1, int(length));
  std::copy(bytes, bytes + length, p.getBuffer());
  p.setReceived(int(length));
  p.address = from;
  int kind = -1;
  MasterServerDatagram::Heartbeat h;
  if (!MasterServerDatagram::readRequest(p, kind, h)) {
    ++counted.invalid;
  } else if (kind == MasterServerDatagram::WITHDRAW) {
    if (registry.count(keyOf(from))) {
      forget(keyOf(from));
      ++counted.withdrawals;
      log("withdrawn", now, "withdrawn: " + from.toString());
    }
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

void MasterServer::onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, uint32_t to, double now,
                               std::vector<Outgoing>& out) {
  if (!isPlausible(h)) {
    ++counted.invalid;
    return;
  }
  if (h.gameName.find(kGameTag) == std::string::npos)
    return refuse(from, to, h, "This master server matches QZ5 games only.", out);
  const uint64_t key = keyOf(from);
  Game* found = registry.find(key);
  const bool bNew = found == nullptr;
  if (bNew) {
    int& fromIp = gamesPerIp[from.getIP()];
    const bool bAddressFull = fromIp >= limits.gamesPerAddress;
    if (bAddressFull || int(registry.size()) >= limits.games) {
      if (fromIp == 0) gamesPerIp.erase(from.getIP());
      ++counted.refused;
      return refuse(from, to, h,
                    bAddressFull ? "Too many games from your address." : "The master server is full. Try again later.",
                    out);
    }
    ++fromIp;
    found = &registry.insert(key);
  }
  Game& g = *found;
  if (bNew || now - g.queuedAt >= expiry / 4) queueForExpiry(key, g, now);
  const MasterServerDatagram::Heartbeat& was = g.heartbeat;
  const bool bPoolChanged = bNew || h.gameName != was.gameName || h.version != was.version ||
                            h.bFriendsGame != was.bFriendsGame || h.keyword != was.keyword;
  std::string oldPool;
  if (bPoolChanged) {
    oldPool = std::move(g.pool);
    g.pool = poolOf(h);
  }
  const double oldRegisteredAt = g.registeredAt;
  const bool bWasWaiting = !bNew && isWaiting(g), bHadRoom = !bNew && freePlaces(g) > 0;
  // A host's own client counts as one of its clients from its first hosting heartbeat on.
  const int shownBefore = was.bHosting ? was.clients : 1;
  if (bNew || h.bReplyRequested) g.registeredAt = now;
  g.heartbeat = h;
  g.lastHeard = now;
  g.lobbyIp = to;
  const int shown = review(key, g, h.bHosting ? h.clients - shownBefore : 0, now);
  g.bHeld = isHeld(key, g, now);
  // Still waiting after a match (a new registration, or the match was lost): matchable again.
  if (!h.bHosting && (h.bReplyRequested || now >= g.matchedUntil)) g.bMatched = false;
  const bool bIndexChanged = bPoolChanged || g.registeredAt != oldRegisteredAt || isWaiting(g) != bWasWaiting ||
                             (freePlaces(g) > 0) != bHadRoom;
  if (bIndexChanged) {
    if (!bNew) unindex(key, bPoolChanged ? oldPool : g.pool, oldRegisteredAt);
    index(key, g);
  }
  ++counted.heartbeats;
  if (bNew || h.bReplyRequested) {
    ++counted.registrations;
    if (lines.admit("registered", now))  // the line is built only when it is written
      logLines.push_back(stringFormat("registered %s: %s%s%s, %d/%d players%s%s", from.toString().c_str(),
                                      h.bHosting ? "hosting" : "waiting",
                                      h.bDoNotMatch ? ", ignoring ongoing games" : "",
                                      h.bFriendsGame ? ", friends game" : "", h.clients, h.maxPlayers,
                                      h.keyword.empty() ? "" : ", keyword ", printableKeyword(h.keyword).c_str()));
  }
  if (h.bReplyRequested) {
    MasterServerDatagram::Reply registered;
    registered.kind = MasterServerDatagram::REGISTERED;
    registered.interval = interval;
    send(from, to, registered, out);
  }
  // Unchanged in the index: what it could match was matched when it, or the other, was filed,
  // unless a player's last match kept it from one (which may have ended or expired since).
  const bool bMayMatchMore = bIndexChanged || shown > 0 || lastMatches.find(ipOf(key));
  if (bMayMatchMore && (isWaiting(g) || freePlaces(g) > 0)) match(key, now, out);
}

// What a heartbeat shows of the players sent to its game: a rise of `risen` in its count shows
// that many of the oldest arrived (returned). The others are judged as SHOW_TIME and
// SHOW_WINDOW say.
int MasterServer::review(uint64_t key, Game& g, int risen, double now) {
  const int shown = std::clamp(risen, 0, g.pending);
  for (int i = 0; i < shown; ++i) forgetMatch(g.sent[i].player, key);
  dropSent(g, shown);
  int stale = 0;
  while (stale < g.pending && g.sent[stale].at + SHOW_WINDOW < now) ++stale;
  dropSent(g, stale);
  int missing = 0;
  while (missing < g.pending && g.sent[missing].at + SHOW_TIME < now) ++missing;
  if (g.heartbeat.bHosting && missing > 0) {
    dropSent(g, missing);
    hold(key, g, now);
  }
  return shown;
}

void MasterServer::hold(uint64_t key, Game& g, double now) {
  const bool bWasHeld = isHeld(key, g, now);
  g.heldUntil = now + HOST_HOLD;
  if (double* until = heldAddresses.find(ipOf(key))) *until = g.heldUntil;
  else if (heldAddresses.size() < limits.trackedAddresses) heldAddresses.insert(ipOf(key)) = g.heldUntil;
  if (bWasHeld) return;
  ++counted.held;
  log("held", now,
      stringFormat("held %s: its count did not show the players sent to it; its address gets none for %.0f s",
                   addressOf(key).toString().c_str(), HOST_HOLD));
}

bool MasterServer::isHeld(uint64_t key, const Game& g, double now) const {
  const double* until = heldAddresses.find(ipOf(key));
  return now < g.heldUntil || (until && now < *until);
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

void MasterServer::remember(uint64_t player, uint64_t game, double now) {
  LastMatch* last = lastMatches.find(ipOf(player));
  if (!last && lastMatches.size() < limits.trackedAddresses) last = &lastMatches.insert(ipOf(player));
  if (last) *last = {game, now + REJOIN_HOLD};
}

// `player` arrived in `game`: both may meet again.
void MasterServer::forgetMatch(uint64_t player, uint64_t game) {
  for (const auto& [self, other] : {std::pair{player, game}, std::pair{game, player}})
    if (const LastMatch* last = lastMatches.find(ipOf(self)); last && last->game == other) lastMatches.erase(ipOf(self));
}

bool MasterServer::remembers(uint64_t player, uint64_t game, double now) const {
  const LastMatch* last = lastMatches.find(ipOf(player));
  return last && now < last->until && ipOf(last->game) == ipOf(game);
}

void MasterServer::index(uint64_t key, const Game& g) {
  const bool bWaiting = isWaiting(g), bRoom = freePlaces(g) > 0;
  if (!bWaiting && !bRoom) return;
  Pool& pool = pools[g.pool];
  if (bWaiting) pool.waiting.emplace(g.registeredAt, key);
  if (bRoom) pool.hosts.insert(key);
}

void MasterServer::unindex(uint64_t key, const Game& g) { unindex(key, g.pool, g.registeredAt); }

void MasterServer::unindex(uint64_t key, const std::string& poolName, double registeredAt) {
  auto it = pools.find(poolName);
  if (it == pools.end()) return;
  it->second.waiting.erase({registeredAt, key});
  it->second.hosts.erase(key);
  if (it->second.waiting.empty() && it->second.hosts.empty()) pools.erase(it);
}

void MasterServer::forget(uint64_t key) {
  const Game* g = registry.find(key);
  if (!g) return;
  unindex(key, *g);
  const uint32_t ip = uint32_t(key >> 16);
  if (auto count = gamesPerIp.find(ip); count != gamesPerIp.end() && --count->second <= 0) gamesPerIp.erase(count);
  registry.erase(key);
}

// A waiting game joins a host of its pool or pairs with the longest waiting game there; a host
// with room takes the longest waiting games. Each step is a look-up in the game's pool.
void MasterServer::match(uint64_t key, double now, std::vector<Outgoing>& out) {
  const Game& g = *registry.find(key);
  if (isWaiting(g)) {
    if (const uint64_t host = pickHost(key, g.pool, now)) return joinHost(key, host, now, out);
    if (const uint64_t partner = pickWaiting(key, g.pool, now)) pair(key, partner, now, out);
    return;
  }
  // Each join takes a waiting game out of the pool and a place from the host.
  while (freePlaces(g) > 0)
    if (const uint64_t player = pickWaiting(key, g.pool, now)) joinHost(player, key, now, out);
    else return;
}

// The first host with room that `player` may meet; a host found held is taken out of the index.
uint64_t MasterServer::pickHost(uint64_t player, const std::string& poolName, double now) {
  auto pool = pools.find(poolName);
  if (pool == pools.end()) return 0;
  std::set<uint64_t>& hosts = pool->second.hosts;
  auto it = hosts.begin();
  for (int looked = 0; it != hosts.end() && looked < CANDIDATES; ++looked) {
    Game& host = *registry.find(*it);
    if (isHeld(*it, host, now)) {
      host.bHeld = true;
      it = hosts.erase(it);
    } else if (mayMeet(player, *it, now)) {
      return *it;
    } else {
      ++it;
    }
  }
  return 0;
}

// The longest waiting game of the pool that `other` may meet.
uint64_t MasterServer::pickWaiting(uint64_t other, const std::string& poolName, double now) const {
  auto pool = pools.find(poolName);
  if (pool == pools.end()) return 0;
  int looked = 0;
  for (const auto& [since, key] : pool->second.waiting) {
    if (++looked > CANDIDATES) break;
    if (key != other && mayMeet(key, other, now)) return key;
  }
  return 0;
}

void MasterServer::joinHost(uint64_t key, uint64_t host, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(host);
  unindex(key, g);
  unindex(host, o);
  addSent(o, key, now);
  remember(key, host, now);
  g.bMatched = true;
  g.matchedUntil = now + MATCH_HOLD;
  const NetAddress self = addressOf(key), peer = addressOf(host);
  sendMatch(g, self, false, peer, o, out);
  sendMatch(o, peer, true, self, g, out);
  index(host, o);
  ++counted.matches;
  log("matched", now, "matched " + self.toString() + " into the game hosted by " + peer.toString());
}

// Of two waiting games the one that waited longer hosts, unless only it is held.
void MasterServer::pair(uint64_t key, uint64_t partner, double now, std::vector<Outgoing>& out) {
  Game& g = *registry.find(key);
  Game& o = *registry.find(partner);
  unindex(key, g);
  unindex(partner, o);
  const bool bSelfHeld = isHeld(key, g, now), bPartnerHeld = isHeld(partner, o, now);
  const bool bSelfHosts = bSelfHeld != bPartnerHeld ? bPartnerHeld : g.registeredAt <= o.registeredAt;
  for (Game* matched : {&g, &o}) {
    matched->bMatched = true;
    matched->matchedUntil = now + MATCH_HOLD;
  }
  addSent(bSelfHosts ? g : o, bSelfHosts ? partner : key, now);
  remember(key, partner, now);
  remember(partner, key, now);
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
  heldAddresses.eraseIf([now](uint64_t, double until) { return until <= now; });
  // Kept a while after it ran out, so that the player's next heartbeat looks for a match again.
  lastMatches.eraseIf([this, now](uint64_t, const LastMatch& last) { return last.until + expiry <= now; });
  nextPrune = now + PRUNE_INTERVAL;
}

void MasterServer::summarize(double now) {
  size_t hosting = 0;
  for (const auto& [name, pool] : pools) hosting += pool.hosts.size();
  const Counters& c = counted;
  logLines.push_back(stringFormat(
      "summary: %zu games (%zu hosts with room), %zu addresses; last minute: %llu registrations, "
      "%llu heartbeats, %llu matches, %llu withdrawn, %llu expired, %llu refused, %llu invalid, "
      "%llu throttled, %llu hosts held",
      registry.size(), hosting, gamesPerIp.size(), (unsigned long long)c.registrations,
      (unsigned long long)c.heartbeats, (unsigned long long)c.matches, (unsigned long long)c.withdrawals,
      (unsigned long long)c.expired, (unsigned long long)c.refused, (unsigned long long)c.invalid,
      (unsigned long long)c.throttled, (unsigned long long)c.held));
  counted = Counters();
  nextSummary = now + SUMMARY_INTERVAL;
}
