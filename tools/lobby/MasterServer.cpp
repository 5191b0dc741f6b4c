#include "MasterServer.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {
constexpr double MATCH_HOLD = 15.0;  // a matched pair has this long to connect
constexpr char kGameTag[] = "QZ5";
}  // namespace

uint64_t MasterServer::keyOf(NetAddress a) { return uint64_t(a.getIP()) << 16 | a.getPort(); }

NetAddress MasterServer::addressOf(uint64_t key) { return NetAddress(uint32_t(key >> 16), uint16_t(key & 0xFFFF)); }

std::vector<std::string> MasterServer::takeLog() {
  std::vector<std::string> lines;
  lines.swap(logLines);
  return lines;
}

bool MasterServer::compatible(const MasterServerDatagram::Heartbeat& a, const MasterServerDatagram::Heartbeat& b) {
  if (a.gameName != b.gameName || std::fabs(a.version - b.version) > 0.001) return false;
  if (a.bFriendsGame != b.bFriendsGame) return false;
  return !a.bFriendsGame || strcasecmp(a.keyword.c_str(), b.keyword.c_str()) == 0;
}

bool MasterServer::isWaiting(const Game& g, double now) const {
  return !g.heartbeat.bHosting && !g.heartbeat.bDoNotMatch && !g.bMatched;
}

int MasterServer::freePlaces(const Game& g) const {
  return g.heartbeat.bHosting ? g.heartbeat.maxPlayers - g.heartbeat.clients - g.pending : 0;
}

void MasterServer::send(NetAddress to, const MasterServerDatagram::Reply& reply, std::vector<Outgoing>& out) {
  Packet p(Packet::MODE_SKIP1, 256);
  MasterServerDatagram::writeReply(p, reply);
  out.push_back({to, std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize())});
}

void MasterServer::sendMatch(NetAddress to, bool bHost, NetAddress peer, const Game& peerGame,
                             std::vector<Outgoing>& out) {
  MasterServerDatagram::Reply match;
  match.kind = MasterServerDatagram::MATCH;
  match.bHost = bHost;
  match.peer = peer;
  match.location = peerGame.heartbeat.location;
  send(to, match, out);
}

std::vector<MasterServer::Outgoing> MasterServer::receive(const uint8_t* bytes, size_t length, NetAddress from,
                                                          double now) {
  std::vector<Outgoing> out;
  Packet p(Packet::MODE_SKIP1, int(length));
  if (length) std::copy(bytes, bytes + length, p.getBuffer());
  p.setReceived(int(length));
  p.address = from;
  int kind = -1;
  MasterServerDatagram::Heartbeat h;
  if (!MasterServerDatagram::readRequest(p, kind, h)) return out;
  if (kind == MasterServerDatagram::WITHDRAW) {
    if (registry.erase(keyOf(from))) log("withdrawn: " + from.toString());
  } else if (kind == MasterServerDatagram::HEARTBEAT) {
    onHeartbeat(h, from, now, out);
  }
  matchWaiting(now, out);
  return out;
}

void MasterServer::onHeartbeat(const MasterServerDatagram::Heartbeat& h, NetAddress from, double now,
                               std::vector<Outgoing>& out) {
  if (h.gameName.find(kGameTag) == std::string::npos) {
    MasterServerDatagram::Reply error;
    error.kind = MasterServerDatagram::MASTERERROR;
    error.errorText = "This master server matches QZ5 games only.";
    if (h.bReplyRequested) send(from, error, out);
    return;
  }
  auto [it, bNew] = registry.try_emplace(keyOf(from));
  Game& g = it->second;
  if (bNew || h.bReplyRequested) g.registeredAt = now;
  g.heartbeat = h;
  g.lastHeard = now;
  g.pending = 0;
  // Still waiting after a match (a new registration, or the match was lost): matchable again.
  if (!h.bHosting && (h.bReplyRequested || now >= g.matchedUntil)) g.bMatched = false;
  log(stringFormat("%s %s: %s%s%s, %d/%d players%s%s", bNew ? "registered" : "heartbeat", from.toString().c_str(),
                   h.bHosting ? "hosting" : "waiting", h.bDoNotMatch ? ", ignoring ongoing games" : "",
                   h.bFriendsGame ? ", friends game" : "", h.clients, h.maxPlayers,
                   h.keyword.empty() ? "" : ", keyword ", h.keyword.c_str()));
  if (h.bReplyRequested) {
    MasterServerDatagram::Reply registered;
    registered.kind = MasterServerDatagram::REGISTERED;
    registered.interval = interval;
    send(from, registered, out);
  }
}

// Pairs every waiting game with a host that has room, else with the longest-waiting partner.
void MasterServer::matchWaiting(double now, std::vector<Outgoing>& out) {
  std::vector<uint64_t> waiting;
  for (auto& [key, g] : registry)
    if (isWaiting(g, now)) waiting.push_back(key);
  std::sort(waiting.begin(), waiting.end(),
            [this](uint64_t a, uint64_t b) { return registry[a].registeredAt < registry[b].registeredAt; });
  for (uint64_t key : waiting) {
    Game& g = registry[key];
    if (!isWaiting(g, now)) continue;
    uint64_t partner = 0;
    bool bPartnerHosts = false;
    for (auto& [other, o] : registry) {
      if (other == key || !compatible(g.heartbeat, o.heartbeat)) continue;
      if (freePlaces(o) > 0) {
        partner = other;
        bPartnerHosts = true;
        break;
      }
      if (!partner && isWaiting(o, now)) partner = other;
    }
    if (!partner) continue;
    Game& o = registry[partner];
    const NetAddress self = addressOf(key), peer = addressOf(partner);
    if (bPartnerHosts) {
      o.pending += 1;
      sendMatch(self, false, peer, o, out);
      sendMatch(peer, true, self, g, out);
      log("matched " + self.toString() + " into the game hosted by " + peer.toString());
    } else {
      const bool bSelfHosts = g.registeredAt <= o.registeredAt;
      o.bMatched = true;
      o.matchedUntil = now + MATCH_HOLD;
      sendMatch(self, bSelfHosts, peer, o, out);
      sendMatch(peer, !bSelfHosts, self, g, out);
      log("matched " + self.toString() + " with " + peer.toString() + ", host " +
          (bSelfHosts ? self : peer).toString());
    }
    g.bMatched = true;
    g.matchedUntil = now + MATCH_HOLD;
  }
}

std::vector<MasterServer::Outgoing> MasterServer::tick(double now) {
  std::vector<Outgoing> out;
  std::erase_if(registry, [&](const auto& entry) {
    const bool bExpired = entry.second.lastHeard + expiry < now;
    if (bExpired) log("expired: " + addressOf(entry.first).toString());
    return bExpired;
  });
  matchWaiting(now, out);
  return out;
}
