#pragma once
// Players, honest hosts, fakes and ghosts meeting through the master server on its own clock,
// each doing what the game does: a waiting game asks again every 2 s; a joiner is in its host's
// game a moment after its match or, when nobody answers, gives up 8 s after it, withdraws and
// presses "Try again" `tryAgain` seconds later (a new session from the same address and port);
// a player told to host waits 5 s for its joiner, else gives up the same way; a host heartbeats
// every interval while it has room, a second after a player arrives or leaves and 5 s after an
// in-game match, and is silent while full. A fake heartbeats every second with the count it
// chooses and lets nobody in. A ghost registers, asks every 2 s and never answers a peer. A
// port hopper is a ghost that, after each match, withdraws and registers again from a new port:
// at once (or after lingering a moment, or pausing before its next session), or, sent to the
// host it aims at, when a join gives up (a troll that blames that host); a silent one neither
// withdraws nor asks after its match, and registers from a new port a while later. A lossy
// player's first match is lost to the network: its join, or its joiner's, never gets through.
// Players stay their `stay` seconds once they are in, then leave (and withdraw). A bought pair is
// two games of a troll's own in a private pool of their own: one hosts 2 places, the other
// registers, is matched into it, is shown by its count, stays 9 s, withdraws and registers again.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LobbyRun.h"

class LobbyWorld {
public:
  static constexpr double INTERVAL = 20.0, EXPIRY = 45.0;  // the lobby's, as qz5-lobby runs
  static constexpr double STEP = 0.1;
  static constexpr double JOIN_DELAY = 0.3;  // from a match to the joiner's arrival
  static constexpr double GIVE_UP = 8.0;     // a joiner asks its host this long
  static constexpr double HOST_WAIT = 5.0;   // a paired host waits this long for its joiner
  static constexpr double ASK_AGAIN = 2.0;
  static constexpr double REGISTER_AGAIN = 0.5;  // a port hopper, after its WITHDRAW

  struct Player {
    NetAddress address;
    double arriveAt = 0.0;
    double stay = 1e9;
    enum State { ABSENT, WAITING, ARRIVING, IN, HOSTING, JOINING_NOBODY, AWAY, GONE } state = ABSENT;
    double nextAt = 0.0;  // its next ask, its giving up, its trying again or its leaving
    NetAddress in;        // the host whose game it is in
    double metAt = -1.0;  // when it was first in a game with another player
    std::vector<std::pair<double, NetAddress>> fakesTried;  // matches with a fake or a ghost
    int lossesLeft = 0;   // its matches still to be lost to the network
  };
  struct Host {
    int places = 4;
    int clients = 1;
    double nextBeat = 1e9;
    NetAddress player;  // its own player, for a host that was a waiting player (else 0.0.0.0:0)
    std::vector<double> arrivedAt;  // when each of its players came in
  };
  struct Fake {
    std::function<int(int beat)> count;  // its count on its `beat`th heartbeat
    int places = 4;
    int beats = 0;
  };
  struct Ghost {
    double nextAt = 0.0;
    bool bRegistered = false;
  };
  struct Hopper {
    NetAddress at;       // its current session's address and port
    NetAddress aim;      // the host it blames (0.0.0.0:0: none)
    double lingers = 0.0;  // from a match to its withdrawal (unless it blames that host)
    double nextAt = 0.0;  // its next ask, or its withdrawal
    bool bRegistered = false;
    bool bLeaving = false;
    int sessions = 0;
    double pause = REGISTER_AGAIN;  // from its withdrawal to its next session
    bool bSilent = false;           // no WITHDRAW, no asks: its next session `lingers` after a match
  };

  struct BoughtPair {
    NetAddress host;
    std::vector<NetAddress> joiners;  // one after the other, a round each
    double nextAt = 0.0;  // the joiner's next step
    enum State { AWAY, WAITING, IN } state = AWAY;
    int hostClients = 1;
    double hostBeatAt = 0.0;
    size_t round = 0;
    NetAddress joiner() const { return joiners[round % joiners.size()]; }
  };
  static constexpr double BOUGHT_STAY = 9.0;

  explicit LobbyWorld(MasterServer& master, double stay = 1e9, double tryAgain = 1.0)
      : master(master), stay(stay), tryAgain(tryAgain) {}

  void addHost(NetAddress at, int places, double firstBeat) { hosts[at] = Host{places, 1, firstBeat, {}, {}}; }
  void addFake(NetAddress at, std::function<int(int)> count) { fakes[at] = Fake{std::move(count), 4, 0}; }
  void addGhost(NetAddress at, double arriveAt) { ghosts[at] = Ghost{arriveAt, false}; }
  Hopper& addPortHopper(uint32_t ip, double arriveAt, NetAddress aim = NetAddress(), double lingers = 0.0) {
    return hoppers[ip] = Hopper{NetAddress(ip, 30000), aim, lingers, arriveAt, false, false, 0};
  }
  void addBoughtPair(NetAddress host, std::vector<NetAddress> joiners, double start) {
    bought.push_back(BoughtPair{host, std::move(joiners), start + 0.5, BoughtPair::AWAY, 1, start, 0});
  }
  void addPlayer(NetAddress at, double arriveAt, double stays = -1.0) {
    Player& p = players[at];
    p.address = at;
    p.arriveAt = arriveAt;
    p.stay = stays < 0.0 ? stay : stays;
  }
  // `count` players from addresses of their own, arriving at random over `over` seconds from
  // `start` and staying 20 s to 2 min.
  void addPlayers(int count, double start, double over, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> arrival(start, start + over), stays(20.0, 120.0);
    for (int p = 0; p < count; ++p) addPlayer(lobbyPlayer(0x0A000001 + uint32_t(p), 23007), arrival(random), stays(random));
  }

  void runUntil(double until) {
    for (; now <= until + 1e-9; now += STEP) step();
  }

  // Seconds from arrival to being in a game with another player, of every player (-1: never).
  std::vector<double> waits() const {
    std::vector<double> out;
    for (const auto& [address, p] : players) out.push_back(p.metAt < 0.0 ? -1.0 : p.metAt - p.arriveAt);
    return out;
  }
  int sessionsSentToFakes() const {
    int count = 0;
    for (const auto& [address, p] : players) count += int(p.fakesTried.size());
    return count;
  }
  int refusedFull = 0;  // joiners a full host turned away (the lobby sent more than its places)
  std::vector<std::string> log;  // the lobby's log lines

  MasterServer& master;
  double stay;
  double tryAgain;
  std::map<NetAddress, Player, LobbyAddressOrder> players;
  std::map<NetAddress, Host, LobbyAddressOrder> hosts;
  std::map<NetAddress, Fake, LobbyAddressOrder> fakes;
  std::map<NetAddress, Ghost, LobbyAddressOrder> ghosts;
  std::map<uint32_t, Hopper> hoppers;  // by address
  std::vector<BoughtPair> bought;
  std::vector<std::pair<double, std::pair<NetAddress, NetAddress>>> arrivals;  // time, (joiner, host)
  double now = 0.0;

private:
  void beat(const LobbyHeartbeat& h, NetAddress from) { deliver(lobbyBeat(master, h, from, now)); }
  void withdraw(NetAddress from) { deliver(lobbyWithdraw(master, from, now)); }
  void keepLog() {
    for (std::string& line : master.takeLog()) log.push_back(std::move(line));
  }
  void deliver(const LobbyReplies& replies) {
    // Hosts first: a pair's joiner then finds its host in place.
    for (const bool bHosts : {true, false})
      for (const auto& [to, reply] : replies)
        if (reply.kind == MasterServerDatagram::MATCH && reply.bHost == bHosts) take(to, reply);
  }
  // A port hopper's session, past or present (honest players may share its address).
  bool isHopper(NetAddress a) const { return hoppers.count(a.getIP()) && !players.count(a); }
  bool isDud(NetAddress peer) const { return fakes.count(peer) || ghosts.count(peer) || isHopper(peer); }
  void take(NetAddress to, const MasterServerDatagram::Reply& match) {
    if (auto hopper = hoppers.find(to.getIP()); hopper != hoppers.end() && isHopper(to)) {
      Hopper& h = hopper->second;
      if (h.at != to || h.bLeaving) return;
      h.bLeaving = true;
      const bool bAimed = !match.bHost && match.peer == h.aim && !h.bSilent;
      h.nextAt = now + (bAimed ? GIVE_UP : h.lingers);
      return;
    }
    if (auto host = hosts.find(to); host != hosts.end()) {  // an in-game match
      if (host->second.clients < host->second.places) host->second.nextBeat = now + 5.0;
      return;
    }
    auto it = players.find(to);
    if (it == players.end() || it->second.state != Player::WAITING) return;  // a fake, a ghost or a copy
    Player& p = it->second;
    if (isDud(match.peer)) p.fakesTried.push_back({now, match.peer});
    auto peer = players.find(match.peer);
    const bool bLost = !match.bHost && (p.lossesLeft > 0 || (peer != players.end() && peer->second.lossesLeft > 0));
    if (p.lossesLeft > 0) --p.lossesLeft;
    if (!match.bHost && peer != players.end() && peer->second.lossesLeft > 0) --peer->second.lossesLeft;
    if (match.bHost) {
      p.state = Player::HOSTING;
      p.nextAt = now + HOST_WAIT;
      hosts[to] = Host{4, 1, 1e9, to, {}};
    } else if (isDud(match.peer) || bLost) {
      p.state = Player::JOINING_NOBODY;
      p.nextAt = now + GIVE_UP;
    } else {
      p.state = Player::ARRIVING;
      arrivals.push_back({now + JOIN_DELAY, {to, match.peer}});
    }
  }
  void arrive(NetAddress joiner, NetAddress at) {
    Player& p = players.at(joiner);
    auto found = hosts.find(at);
    if (found == hosts.end() || found->second.clients >= found->second.places) {
      refusedFull += found == hosts.end() ? 0 : 1;
      p.state = Player::JOINING_NOBODY;
      p.nextAt = now + (found == hosts.end() ? GIVE_UP - JOIN_DELAY : 0.0);  // nobody there, or turned away at once
      return;
    }
    Host& host = found->second;
    ++host.clients;
    host.arrivedAt.push_back(now);
    host.nextBeat = now + 1.0;
    p.state = Player::IN;
    p.in = at;
    p.nextAt = now + p.stay;
    p.metAt = now;
    if (auto own = players.find(host.player); own != players.end()) {
      if (own->second.metAt < 0.0) own->second.metAt = now;
      own->second.nextAt = 1e18;  // it plays: no more giving up
    }
  }
  void step() {
    for (auto& [address, fake] : fakes) {
      if (now + 1e-9 < fake.beats * 1.0) continue;
      beat(lobbyHost(fake.count(fake.beats), fake.places), address);
      ++fake.beats;
    }
    for (auto& [address, ghost] : ghosts) {
      if (now + 1e-9 < ghost.nextAt) continue;
      beat(lobbyWaitingGame(!ghost.bRegistered), address);
      ghost.bRegistered = true;
      ghost.nextAt = now + ASK_AGAIN;
    }
    for (auto& [ip, hopper] : hoppers) hop(hopper);
    for (BoughtPair& pair : bought) buy(pair);
    std::vector<std::pair<double, std::pair<NetAddress, NetAddress>>> due;
    std::erase_if(arrivals, [&](const auto& a) { return a.first <= now + 1e-9 ? (due.push_back(a), true) : false; });
    for (const auto& [at, who] : due) arrive(who.first, who.second);
    for (auto& [address, host] : hosts) {
      if (now + 1e-9 < host.nextBeat || host.clients >= host.places) continue;
      host.nextBeat = now + INTERVAL;
      beat(lobbyHost(host.clients, host.places), address);
    }
    for (auto& [address, p] : players) act(p);
    if (std::fmod(now + 1e-9, 1.0) < STEP - 1e-6) master.tick(now);  // the lobby's timer, once a second
    keepLog();
  }
  static LobbyHeartbeat privateGame(bool bReply) { return lobbyWaitingGame(bReply, "ours"); }
  void buy(BoughtPair& b) {
    if (now + 1e-9 >= b.hostBeatAt) {  // every 5 s, and a second after a change
      LobbyHeartbeat h = privateGame(false);
      h.bHosting = true;
      h.clients = b.hostClients;
      h.maxPlayers = 2;
      const LobbyReplies replies = lobbyBeat(master, h, b.host, now);
      b.hostBeatAt = now + 5.0;
      for (const auto& [to, reply] : replies)
        if (to == b.joiner() && reply.kind == MasterServerDatagram::MATCH) b.state = BoughtPair::IN, b.nextAt = now + 0.3;
    }
    if (now + 1e-9 < b.nextAt) return;
    if (b.state == BoughtPair::AWAY || b.state == BoughtPair::WAITING) {
      const LobbyReplies replies = lobbyBeat(master, privateGame(b.state == BoughtPair::AWAY), b.joiner(), now);
      b.state = BoughtPair::WAITING;
      b.nextAt = now + ASK_AGAIN;
      for (const auto& [to, reply] : replies)
        if (to == b.joiner() && reply.kind == MasterServerDatagram::MATCH) b.state = BoughtPair::IN, b.nextAt = now + 0.3;
    } else if (b.hostClients == 1) {  // it arrives: the host shows it a second later
      b.hostClients = 2;
      b.hostBeatAt = now + 1.0;
      b.nextAt = now + BOUGHT_STAY;
    } else {  // it leaves, and comes back a second later
      b.hostClients = 1;
      b.hostBeatAt = now + 1.0;
      withdraw(b.joiner());
      b.state = BoughtPair::AWAY;
      b.nextAt = now + 1.0;
      ++b.round;
    }
  }
  void hop(Hopper& h) {
    if (now + 1e-9 < h.nextAt) return;
    if (h.bLeaving) {  // about 4 datagrams a second at most
      if (!h.bSilent) withdraw(h.at);
      h.at = NetAddress(h.at.getIP(), uint16_t(30000 + ++h.sessions));
      h.bLeaving = h.bRegistered = false;
      h.nextAt = now + (h.bSilent ? 0.0 : h.pause);
      return;
    }
    h.nextAt = now + ASK_AGAIN;
    beat(lobbyWaitingGame(!h.bRegistered), h.at);
    h.bRegistered = true;
  }
  void act(Player& p) {
    const bool bDue = now + 1e-9 >= p.nextAt;
    if (p.state == Player::ABSENT && now + 1e-9 >= p.arriveAt) {
      p.state = Player::WAITING;
      p.nextAt = now + ASK_AGAIN;
      beat(lobbyWaitingGame(true), p.address);
    } else if (p.state == Player::WAITING && bDue) {
      p.nextAt = now + ASK_AGAIN;
      beat(lobbyWaitingGame(false), p.address);
    } else if ((p.state == Player::JOINING_NOBODY || p.state == Player::HOSTING) && bDue) {
      if (p.state == Player::HOSTING) hosts.erase(p.address);  // nobody came
      withdraw(p.address);
      p.state = Player::AWAY;
      p.nextAt = now + tryAgain;
    } else if (p.state == Player::IN && bDue) {
      if (auto host = hosts.find(p.in); host != hosts.end()) {
        --host->second.clients;
        host->second.nextBeat = now + 1.0;
      }
      withdraw(p.address);
      p.state = Player::GONE;
    } else if (p.state == Player::AWAY && bDue) {
      p.state = Player::ABSENT;
      p.arriveAt = std::min(p.arriveAt, now);
      act(p);
    }
  }
};

inline double percentile90(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() * 9 + 9) / 10 - 1];
}
