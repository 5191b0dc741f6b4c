#pragma once
// One player of the lobby as the game behaves, driven by the times and datagrams it is given and
// sending through the stage it is given: the same script serves the simulation (a virtual clock,
// the master server in-process) and the real-binary tests (the real clock, qz5-lobby over UDP).
//
// The game's timing: a session registers (a heartbeat asking for a reply) and asks again 3 s
// later, three times in all, then stops; registered, a waiting game asks every 2 s. Matched to
// join, it asks its host for a place every 0.25 s and gives up 8 s after the match; matched to
// host, it waits 5 s for its joiner. Giving up ends the session (WITHDRAW), and the player
// presses "Try again" `tryAgain` seconds later: a new session from the same port. A host sends its
// count every interval (the REGISTERED reply's) while it has room, 1 s after a player arrives or
// leaves, 5 s after a match it gets in play, and nothing while full. A player in a game stays
// `stay` seconds from the moment it met another, then leaves (a host takes its players with it);
// leaving says BYE to the host and WITHDRAW to the lobby; a player whose host leaves first tries
// again.
//
// Other kinds: a fake host beats every second with the count it chooses and lets nobody in; a
// ghost registers, asks every 2 s and answers no peer; a troll is a ghost that, after each match,
// leaves `lingers` later (WITHDRAW, unless silent) and comes back `pause` later from a new port
// (sent to join `aim`, it stays the join's 8 s first, blaming that host).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/MasterServerDatagram.h"
#include "net/NetAddress.h"
#include "support/LobbyHeartbeats.h"

class LobbyScriptedPlayer {
public:
  static constexpr double REGISTRATION_WAIT = 3.0;
  static constexpr int REGISTRATION_ATTEMPTS = 3;
  static constexpr double ASK_INTERVAL = 2.0;
  static constexpr double JOIN_GIVES_UP = 8.0;
  static constexpr double HOST_GIVES_UP = 5.0;
  static constexpr double CONNECT_RETRY = 0.25;
  static constexpr double BEAT_AFTER_CHANGE = 1.0;
  static constexpr double BEAT_AFTER_MATCH_IN_PLAY = 5.0;
  static constexpr double NEVER = HUGE_VAL;

  enum Kind { PLAYER, HOST, FAKE_HOST, GHOST, TROLL };
  struct Script {
    Kind kind = PLAYER;
    double arriveAt = 0.0;
    double stay = 1e9;       // in a game, from its first meeting
    double tryAgain = 3.0;   // after a failed join, host wait or registration
    double comeBack = -1.0;  // after leaving a game, a new session this much later (< 0: never)
    int places = 4;          // of the game it hosts
    double beatEvery = 0.0;  // a host's heartbeats (0: the interval the lobby gives)
    double beatAfterMatchInPlay = BEAT_AFTER_MATCH_IN_PLAY;  // NEVER: that heartbeat lost
    std::string keyword;     // a friends game's
    int lostJoins = 0;       // its first matches whose peer's joins never get through
    bool bHonest = true;     // counted and protected by the tests
    bool bTagged = false;    // counted apart (newcomers behind a troll's address)
    bool bRounds = false;    // its wait counted for every round it finished (a round the run's end cut short: not)
    std::function<int(int)> count;  // a fake host's count on its n-th heartbeat
    double lingers = 0.0;    // a troll: from a match to its leaving
    double pause = 0.5;      // a troll: from its leaving to its next session
    bool bSilent = false;    // a troll: no WITHDRAW and no asks after a match
    NetAddress aim;          // a troll: sent to join this host, it stays the join's 8 s
  };

  // What a player does to the world around it.
  class Stage {
  public:
    virtual ~Stage() = default;
    virtual void toLobby(LobbyScriptedPlayer& from, const std::vector<uint8_t>& bytes) = 0;
    // A request for a place at `host`'s game: true when it let the player in.
    virtual bool connect(LobbyScriptedPlayer& joiner, NetAddress host, double now) = 0;
    virtual void bye(LobbyScriptedPlayer& joiner, NetAddress host, double now) = 0;
    virtual void hostLeaves(NetAddress joiner, double now) = 0;
  };

  enum Phase { ABSENT, REGISTERING, WAITING, JOINING, PAIR_HOSTING, HOSTING, IN_GAME, AWAY, GONE, TROLL_AWAY };

  LobbyScriptedPlayer(Stage& stage, Script script, NetAddress at, uint32_t seed)
      : random(seed), stage(stage), script(std::move(script)), address(at), basePort(at.getPort()) {
    deadline = this->script.arriveAt;
  }

  double nextAt() const { return std::min({beatAt, deadline, joinAt}); }

  void tick(double now) {
    if (now >= deadline) onDeadline(now);
    if (now >= joinAt) tryJoin(now);
    if (now >= beatAt) onBeat(now);
  }

  void fromLobby(const MasterServerDatagram::Reply& reply, double now) {
    if (reply.kind == MasterServerDatagram::MATCH) {
      ++matchesHeard;
      onMatch(reply, now);
    } else if (phase == REGISTERING && reply.kind == MasterServerDatagram::REGISTERED) {
      interval = reply.interval;
      if (script.kind == HOST) return host(now, 1);
      phase = WAITING;
      deadline = NEVER;
      beatAt = now + std::min(interval, ASK_INTERVAL);
    } else if (phase == REGISTERING && reply.kind == MasterServerDatagram::MASTERERROR) {
      stop(now);
    }
  }

  // A joiner asks for a place in this player's game.
  bool admit(NetAddress joiner, double now) {
    if (script.kind == FAKE_HOST || script.kind == GHOST || script.kind == TROLL) return false;
    if (phase == PAIR_HOSTING && joiner == peer && !bLosing) {
      host(now, 2);  // the joiner, then its own client
      joiners.push_back(joiner);
      met(now);
      return true;
    }
    if (phase == HOSTING && clients >= script.places) ++refusedFull;
    if (phase != HOSTING || clients >= script.places) return false;
    ++clients;
    arrivals.push_back(now);
    joiners.push_back(joiner);
    beatAt = std::min(beatAt, now + BEAT_AFTER_CHANGE);
    met(now);
    return true;
  }
  void left(NetAddress joiner, double now) {
    const auto it = std::find(joiners.begin(), joiners.end(), joiner);
    if (phase != HOSTING || it == joiners.end()) return;
    joiners.erase(it);
    --clients;
    beatAt = now + BEAT_AFTER_CHANGE;
  }
  // Its host left before its stay was over: the game stops, and it tries again.
  void hostGone(double now) {
    if (phase == IN_GAME) stop(now);
  }

  std::mt19937 random;  // the stage's draws of loss for this player
  Stage& stage;
  Script script;
  NetAddress address;    // its current session's
  std::vector<NetAddress> sessions;  // every address it registered from
  Phase phase = ABSENT;
  double firstAt = -1.0;  // its first registration
  double metAt = -1.0;    // when it was first in a game with another player
  // A round: from a search begun out of no game (its arrival, or after it left a game) to its
  // next game with another player; the rounds it finished, each as long as it took.
  std::vector<double> roundWaits;
  int matchesHeard = 0;
  std::vector<std::pair<double, NetAddress>> matched;  // the matches it took: when, and with whom
  std::vector<double> arrivals;  // as a host: when each player came into its game
  int refusedFull = 0;           // as a host: joiners it turned away, full
  int failures = 0;       // joins and host waits it gave up
  double latest = 0.0;    // the most a step of its script came after its time
  NetAddress peer;        // of its current match
  std::vector<NetAddress> joiners;  // in its game, as host

private:
  void send(const MasterServerDatagram::Heartbeat& h) { stage.toLobby(*this, lobbyHeartbeatBytes(h)); }
  void withdraw() { stage.toLobby(*this, lobbyWithdrawBytes()); }
  MasterServerDatagram::Heartbeat heartbeat(bool bReply) const {
    MasterServerDatagram::Heartbeat h = lobbyWaitingGame(bReply, script.keyword);
    h.bDoNotMatch = script.kind == HOST;
    h.maxPlayers = script.places;
    return h;
  }
  void beatHosting(int count) {
    MasterServerDatagram::Heartbeat h = heartbeat(false);
    h.bHosting = true;
    h.clients = count;
    send(h);
  }

  void beginSession(double now) {
    if (firstAt < 0.0) firstAt = now;
    if (roundFrom < 0.0) roundFrom = now;
    sessions.push_back(address);
    phase = REGISTERING;
    attempts = 1;
    joiners.clear();
    send(heartbeat(true));
    deadline = now + REGISTRATION_WAIT;
    beatAt = joinAt = NEVER;
    if (script.kind == GHOST || script.kind == TROLL) {  // asks on, whatever the lobby says
      phase = WAITING;
      deadline = NEVER;
      beatAt = now + ASK_INTERVAL;
    }
  }
  void onDeadline(double now) {
    deadline = NEVER;
    switch (phase) {
      case ABSENT: return start(now);
      case REGISTERING:
        if (attempts++ < REGISTRATION_ATTEMPTS) {
          send(heartbeat(true));
          deadline = now + REGISTRATION_WAIT;
        } else {
          stop(now);
        }
        return;
      case JOINING:
      case PAIR_HOSTING: ++failures; return stop(now);
      case AWAY: return beginSession(now);
      case HOSTING:
      case IN_GAME: return leave(now);
      case WAITING: return trollLeaves(now);
      case TROLL_AWAY: return trollReturns(now);
      default: return;
    }
  }
  void start(double now) {
    if (script.kind != FAKE_HOST) return beginSession(now);
    phase = HOSTING;
    beatAt = now;
  }
  void onBeat(double now) {
    beatAt = NEVER;
    if (script.kind == FAKE_HOST) {
      beatHosting(script.count(beats++));
      beatAt = now + 1.0;
    } else if (phase == WAITING) {
      send(heartbeat(false));
      beatAt = now + std::min(interval, ASK_INTERVAL);
    } else if (phase == HOSTING && clients < script.places) {
      beatHosting(clients);
      beatAt = now + (script.beatEvery > 0.0 ? script.beatEvery : interval);
    }
  }
  void onMatch(const MasterServerDatagram::Reply& reply, double now) {
    if (phase == HOSTING && reply.bHost) {  // in play: it beats 5 s later, unless a player comes first
      beatAt = std::min(beatAt, now + script.beatAfterMatchInPlay);
      return;
    }
    if (phase != WAITING || script.kind == GHOST || bLeaving) return;
    peer = reply.peer;
    matched.emplace_back(now, peer);
    if (script.kind == TROLL) return trollMatched(reply, now);
    beatAt = NEVER;
    if (lostJoinsLeft() > 0) bLosing = true;
    if (reply.bHost) {
      phase = PAIR_HOSTING;
      deadline = now + HOST_GIVES_UP;
      return;
    }
    phase = JOINING;
    deadline = now + JOIN_GIVES_UP;
    joinAt = now;
  }
  int lostJoinsLeft() const { return script.lostJoins - lostSoFar; }
  void tryJoin(double now) {
    joinAt = NEVER;
    if (phase != JOINING) return;
    if (!bLosing && stage.connect(*this, peer, now)) {
      phase = IN_GAME;
      deadline = now + script.stay;
      met(now);
      return;
    }
    joinAt = now + CONNECT_RETRY;
  }
  void host(double now, int count) {
    phase = HOSTING;
    clients = count;
    deadline = script.kind == HOST ? NEVER : (count > 1 ? now + script.stay : NEVER);
    beatAt = now + BEAT_AFTER_CHANGE;  // its own client's arrival asks for a heartbeat
  }
  void met(double now) {
    if (metAt < 0.0) metAt = now;
    if (roundFrom >= 0.0) roundWaits.push_back(now - roundFrom);
    roundFrom = -1.0;
    if (phase == HOSTING && deadline == NEVER && script.kind != HOST) deadline = now + script.stay;
  }
  // The session ends without a game: the player reads why and presses "Try again".
  void stop(double now) {
    if (bLosing) ++lostSoFar;
    bLosing = false;
    withdraw();
    phase = AWAY;
    beatAt = joinAt = NEVER;
    deadline = now + script.tryAgain;
  }
  void leave(double now) {
    if (phase == IN_GAME) stage.bye(*this, peer, now);
    withdraw();  // a host's players see it go after the lobby does
    if (phase == HOSTING)
      for (const NetAddress& joiner : std::vector<NetAddress>(joiners)) stage.hostLeaves(joiner, now);
    joiners.clear();
    phase = script.comeBack >= 0.0 ? AWAY : GONE;
    beatAt = joinAt = NEVER;
    deadline = script.comeBack >= 0.0 ? now + script.comeBack : NEVER;
  }

  void trollMatched(const MasterServerDatagram::Reply& reply, double now) {
    const bool bAimed = !reply.bHost && reply.peer == script.aim && !script.bSilent;
    deadline = now + (bAimed ? JOIN_GIVES_UP : script.lingers);
    beatAt = NEVER;
    bLeaving = true;
  }
  void trollLeaves(double now) {
    if (!bLeaving) return;
    bLeaving = false;
    if (!script.bSilent) withdraw();
    phase = TROLL_AWAY;
    beatAt = NEVER;
    deadline = now + (script.bSilent ? 0.0 : script.pause);
  }
  void trollReturns(double now) {
    address = NetAddress(address.getIP(), uint16_t(basePort + ++hops));
    beginSession(now);
  }

  uint16_t basePort;
  double roundFrom = -1.0;  // the start of its current round (-1: in a game)
  double interval = 20.0;
  double beatAt = NEVER, deadline = NEVER, joinAt = NEVER;
  int attempts = 0;
  int clients = 0;
  int beats = 0;
  int hops = 0;
  int lostSoFar = 0;
  bool bLosing = false;   // this match's joins never get through
  bool bLeaving = false;  // a troll after its match
};
