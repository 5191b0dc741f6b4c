#pragma once
// Games talking to the lobby's master server on its own clock, for the registry's tests: the
// replies to each datagram read as the game reads them, and who was matched with whom.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "MasterServer.h"
#include "net/Packet.h"
#include "support/LobbyHeartbeats.h"

using LobbyHeartbeat = MasterServerDatagram::Heartbeat;
using LobbyReplies = std::vector<std::pair<NetAddress, MasterServerDatagram::Reply>>;

inline NetAddress lobbyPlayer(uint32_t ip, uint16_t port = 40000) { return NetAddress(ip, port); }

// A hosting heartbeat: `clients` of `places` (the host's own client counts).
inline LobbyHeartbeat lobbyHost(int clients, int places = 4) {
  LobbyHeartbeat h = lobbyWaitingGame(false);
  h.bHosting = true;
  h.clients = clients;
  h.maxPlayers = places;
  return h;
}

inline LobbyReplies lobbyRead(const std::vector<MasterServer::Outgoing>& sent) {
  LobbyReplies replies;
  for (const auto& out : sent) {
    Packet in(Packet::MODE_SKIP1, int(out.bytes.size()));
    std::copy(out.bytes.begin(), out.bytes.end(), in.getBuffer());
    in.setReceived(int(out.bytes.size()));
    MasterServerDatagram::Reply reply;
    EXPECT_TRUE(MasterServerDatagram::read(in, reply, false)) << "a reply the game cannot read";
    replies.push_back({out.to, reply});
  }
  return replies;
}

// The replies of one heartbeat.
inline LobbyReplies lobbyBeat(MasterServer& master, const LobbyHeartbeat& h, NetAddress from, double now) {
  const std::vector<uint8_t> bytes = lobbyHeartbeatBytes(h);
  return lobbyRead(master.receive(bytes.data(), bytes.size(), from, now));
}

// The replies of a WITHDRAW (a place it frees goes to a waiting game at once).
inline LobbyReplies lobbyWithdraw(MasterServer& master, NetAddress from, double now) {
  const std::vector<uint8_t> withdrawal = lobbyWithdrawBytes();
  return lobbyRead(master.receive(withdrawal.data(), withdrawal.size(), from, now));
}

struct LobbyAddressOrder {
  bool operator()(const NetAddress& a, const NetAddress& b) const {
    return std::pair(a.getIP(), a.getPort()) < std::pair(b.getIP(), b.getPort());
  }
};

// The MATCH replies each address got, in order.
struct LobbyMatches {
  std::map<NetAddress, std::vector<MasterServerDatagram::Reply>, LobbyAddressOrder> got;

  LobbyReplies beat(MasterServer& master, const LobbyHeartbeat& h, NetAddress from, double now) {
    return note(lobbyBeat(master, h, from, now));
  }
  LobbyReplies withdraw(MasterServer& master, NetAddress from, double now) {
    return note(lobbyWithdraw(master, from, now));
  }
  LobbyReplies note(LobbyReplies replies) {
    for (const auto& [to, reply] : replies)
      if (reply.kind == MasterServerDatagram::MATCH) got[to].push_back(reply);
    return replies;
  }
  // The peers `player` was matched with, in order.
  std::vector<NetAddress> peers(NetAddress player) const {
    std::vector<NetAddress> out;
    if (auto it = got.find(player); it != got.end())
      for (const auto& reply : it->second) out.push_back(reply.peer);
    return out;
  }
  // MATCH replies that named `host` as the peer to join.
  size_t sentTo(NetAddress host) const {
    size_t count = 0;
    for (const auto& [player, replies] : got)
      for (const auto& reply : replies) count += reply.peer == host && !reply.bHost ? 1 : 0;
    return count;
  }
};

// `count` sessions of a troll at `ip` (from ports 30000 on), each paired with an honest game
// (asking every 2 s from `now`) and withdrawing from it at once: no-shows its partner witnesses
// (it gives up 5 s later). The next start, `pause` seconds after each.
inline double lobbyNoShows(MasterServer& master, LobbyMatches& run, uint32_t ip, int count, double now, double pause) {
  for (int session = 0; session < count; ++session) {
    const NetAddress troll = lobbyPlayer(ip, uint16_t(30000 + session)), honest = lobbyPlayer(0x0B000001 + uint32_t(session));
    run.beat(master, lobbyWaitingGame(true), honest, now);
    for (const double start = now; run.peers(troll).empty() && now < start + 120.0; now += 2.0) {
      run.beat(master, lobbyWaitingGame(now == start), troll, now);
      if (run.peers(troll).empty()) run.beat(master, lobbyWaitingGame(false), honest, now + 0.5);
    }
    EXPECT_EQ(run.peers(troll), std::vector<NetAddress>{honest}) << "session " << session;
    run.withdraw(master, troll, now + 0.1);
    run.withdraw(master, honest, now + 5.0);
    now += pause;
  }
  return now;
}
