#pragma once
// The crowds the lobby is tried with, the same in the simulation and in the real-binary tests:
// who comes when and how each behaves (LobbyScriptedPlayer), the loss on the way, how long it
// runs, and the goals its honest players' waits must meet. Players live on loopback addresses
// (127.x.y.z) so that a real run in a network namespace can bind them: honest waiting players
// 127.10.p.q, honest hosts 127.20.0.h, fakes 127.1.0.f, ghosts 127.2.0.1, trolls 127.3.0.t (the
// newcomers behind the first troll's address share it), trolls blaming a host 127.4.0.t, the
// addresses a troll buys meetings with 127.5.0.a and a hopping ghost 127.6.0.1.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/LobbyStage.h"

struct LobbyCrowdPlan {
  using Script = LobbyScriptedPlayer::Script;

  const char* name = "";  // for the table
  const char* what = "";
  std::function<void(LobbyStage&, uint32_t seed)> populate;
  double until = 420.0;
  LobbyStage::Loss loss = LobbyStage::Loss();
  int gamesPerAddress = 8;
  // Goals: the 90th-percentile wait, every wait, every tagged player's wait, no failure line
  // naming an honest player.
  double p90Bound = 1e9;
  double everyBound = 1e9;
  double taggedBound = 1e9;
  bool bBlameless = true;

  static LobbyCrowdPlan make(const char* name, const char* what, std::function<void(LobbyStage&, uint32_t)> populate) {
    LobbyCrowdPlan plan;
    plan.name = name;
    plan.what = what;
    plan.populate = std::move(populate);
    return plan;
  }
  static Script script(LobbyScriptedPlayer::Kind kind, double arriveAt, bool bHonest = true) {
    Script s;
    s.kind = kind;
    s.arriveAt = arriveAt;
    s.bHonest = bHonest;
    return s;
  }

  static NetAddress honestPlayer(int p) { return NetAddress(0x7F0A0000u + uint32_t(p / 250) * 256u + uint32_t(p % 250 + 1), 23007); }
  static NetAddress honestHost(int h) { return NetAddress(0x7F140001u + uint32_t(h), 23007); }
  static constexpr uint32_t TROLL_IP = 0x7F030001;

  // `count` players arriving at random over `over` seconds from `start`, staying 20 s to 2 min;
  // every `lossyEvery`-th of them (0: none) loses its first match's joins.
  static void players(LobbyStage& stage, uint32_t seed, int count, double start, double over, int lossyEvery = 0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> arrival(start, start + over), stays(20.0, 120.0);
    for (int p = 0; p < count; ++p) {
      Script s = script(LobbyScriptedPlayer::PLAYER, arrival(random));
      s.stay = stays(random);
      s.lostJoins = lossyEvery > 0 && p % lossyEvery == 0 ? 1 : 0;
      stage.add(s, honestPlayer(p));
    }
  }
  // Players one every `gap` seconds from `start` (and up to `jitter` more), each staying `stay` in a game.
  static void stream(LobbyStage& stage, uint32_t seed, int count, double gap, double jitter, double stay, int lossyEvery = 0,
                     double start = 1.0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> late(0.0, jitter);
    for (int p = 0; p < count; ++p) {
      Script s = script(LobbyScriptedPlayer::PLAYER, start + gap * p + late(random));
      s.stay = stay;
      s.lostJoins = lossyEvery > 0 && p % lossyEvery == 0 ? 1 : 0;
      stage.add(s, honestPlayer(p));
    }
  }
  static void hosts(LobbyStage& stage, int count, int places) {
    for (int h = 0; h < count; ++h) {
      Script s = script(LobbyScriptedPlayer::HOST, 0.5 + h);
      s.places = places;
      stage.add(s, honestHost(h));
    }
  }
  static void fakes(LobbyStage& stage, int count) {
    const std::function<int(int)> counts[] = {[](int beat) { return 1 + beat % 2; }, [](int beat) { return beat % 5 == 4 ? 3 : 1; }};
    for (int f = 0; f < count; ++f) {
      Script s = script(LobbyScriptedPlayer::FAKE_HOST, 0.0, false);
      s.count = counts[f % 2];
      stage.add(s, NetAddress(0x7F010001u + uint32_t(f), 23007));
    }
  }
  static void ghosts(LobbyStage& stage, int count) {
    for (int g = 0; g < count; ++g)
      stage.add(script(LobbyScriptedPlayer::GHOST, 0.2 * g, false), NetAddress(0x7F020001, uint16_t(23007 + g)));
  }
  // Trolls that come back from a new port after each match: `lingers` after it (silent: without
  // a WITHDRAW, and without asking meanwhile), `pause` after leaving.
  static void trolls(LobbyStage& stage, int count, double lingers, double pause, bool bSilent, NetAddress aim = NetAddress(),
                     uint32_t ip = TROLL_IP, double start = 0.0) {
    for (int t = 0; t < count; ++t) {
      Script s = script(LobbyScriptedPlayer::TROLL, start + 0.3 * t, false);
      s.lingers = lingers;
      s.pause = pause;
      s.bSilent = bSilent;
      s.aim = aim;
      stage.add(s, NetAddress(ip + uint32_t(t), 30000));
    }
  }
  // Honest players behind the first troll's address, one a minute from 60 s, staying a minute.
  static void newcomers(LobbyStage& stage, uint32_t seed, int count) {
    std::mt19937 random(seed + 1000);
    std::uniform_real_distribution<double> jitter(0.0, 5.0);
    for (int p = 0; p < count; ++p) {
      Script s = script(LobbyScriptedPlayer::PLAYER, 60.0 * (p + 1) + jitter(random));
      s.stay = 60.0;
      s.bTagged = true;
      stage.add(s, NetAddress(TROLL_IP, uint16_t(41000 + p)));
    }
  }
  // A troll's address hosts `count` games of its own in a pool of their own, which addresses of
  // its own join in turn (each staying 9 s and coming back a second later).
  static void boughtMeetings(LobbyStage& stage, int count) {
    for (int b = 0; b < count; ++b) {
      Script host = script(LobbyScriptedPlayer::HOST, 0.7 * b, false);
      host.places = 2;
      host.beatEvery = 5.0;
      host.keyword = "ours";
      stage.add(host, NetAddress(TROLL_IP, uint16_t(45000 + b)));
      Script joiner = script(LobbyScriptedPlayer::PLAYER, 0.7 * b + 0.5, false);
      joiner.stay = 9.0;
      joiner.comeBack = 1.0;
      joiner.keyword = "ours";
      stage.add(joiner, NetAddress(0x7F050001u + uint32_t(b), 45000));
    }
  }

  // A ghost joiner that hops ports: it takes a place, never shows, withdraws as the game's join
  // gives up (8 s after its match) and comes back from a new port 3 s later.
  static void hoppingGhost(LobbyStage& stage) { trolls(stage, 1, 8.0, 3.0, false, NetAddress(), 0x7F060001); }
  // Players in rounds: each plays `stay` in a game, leaves and searches again `comeBack` later.
  static void inRounds(LobbyStage& stage, double comeBack) {
    for (const auto& p : stage.players) {
      if (p->script.kind != LobbyScriptedPlayer::PLAYER || !p->script.bHonest) continue;
      p->script.comeBack = comeBack;
      p->script.bRounds = true;
    }
  }

  static std::vector<LobbyCrowdPlan> all();
  // The crowds the real-binary tests run as well, each about a minute or two.
  static LobbyCrowdPlan quickLeavers(double gap);
  static LobbyCrowdPlan tinyLobbySilentTroll();
  static LobbyCrowdPlan lostJoinsHonestHosts();
  static LobbyCrowdPlan lostWithdraws();
  static LobbyCrowdPlan hoppingGhostSmallLobby();
  static LobbyCrowdPlan hoppingGhostCrowd(bool bGhost);
};

inline LobbyCrowdPlan LobbyCrowdPlan::lostWithdraws() {
  LobbyCrowdPlan plan = make("lost withdraws",
                             "three honest hosts of 4 places, ten players playing 20 s a round and searching again 5 s after they "
                             "leave, a fifth of the datagrams to and from the lobby lost",
                             [](LobbyStage& stage, uint32_t seed) {
                               hosts(stage, 3, 4);
                               stream(stage, seed, 10, 2.0, 1.0, 20.0);
                               inRounds(stage, 5.0);
                             });
  plan.loss = {0.2, 0.2};
  plan.until = 90.0;
  return plan;
}

inline LobbyCrowdPlan LobbyCrowdPlan::hoppingGhostSmallLobby() {
  LobbyCrowdPlan plan = make("hopping ghost, small lobby",
                             "two hosts of 2 places, four players playing 10 s a round and searching again 5 s after they leave, a "
                             "ghost joiner that withdraws as a join gives up and comes back 3 s later from a new port",
                             [](LobbyStage& stage, uint32_t seed) {
                               hosts(stage, 2, 2);
                               hoppingGhost(stage);
                               stream(stage, seed, 4, 3.0, 1.0, 10.0, 0, 3.0);
                               inRounds(stage, 5.0);
                             });
  plan.until = 120.0;
  plan.everyBound = 30.0;
  return plan;
}

inline LobbyCrowdPlan LobbyCrowdPlan::hoppingGhostCrowd(bool bGhost) {
  LobbyCrowdPlan plan = make(bGhost ? "hopping ghost, 40" : "two hosts, 40", "40 players over two minutes and two hosts of 4 places",
                             [bGhost](LobbyStage& stage, uint32_t seed) {
                               hosts(stage, 2, 4);
                               if (bGhost) hoppingGhost(stage);
                               players(stage, seed, 40, 1.0, 120.0);
                             });
  plan.p90Bound = 15.0;
  plan.until = 200.0;
  return plan;
}

inline LobbyCrowdPlan LobbyCrowdPlan::quickLeavers(double gap) {
  LobbyCrowdPlan plan = make(gap < 1.5 ? "quick leavers 1 s apart" : "quick leavers 2 s apart",
                             "12 players one a second (or two) apart into an honest host of 4 places, each staying 5 s, "
                             "leaving and searching again 3 s later",
                             [gap](LobbyStage& stage, uint32_t seed) {
                               hosts(stage, 1, 4);
                               stream(stage, seed, 12, gap, 0.3, 5.0);
                               for (const auto& p : stage.players) p->script.comeBack = 3.0;
                             });
  plan.until = 45.0;
  return plan;
}

inline LobbyCrowdPlan LobbyCrowdPlan::tinyLobbySilentTroll() {
  LobbyCrowdPlan plan = make("tiny lobby, silent troll",
                      "one host of 2 places (its heartbeat 5 s after a match in play lost), one player playing 10 s a round and "
                      "searching again 5 s after it leaves, a troll silent after each match, back 12 s later from a new port",
                      [](LobbyStage& stage, uint32_t seed) {
                        hosts(stage, 1, 2);
                        stage.players.back()->script.beatAfterMatchInPlay = LobbyScriptedPlayer::NEVER;
                        // The troll's first session asks 2 s before the player's, after the host's first heartbeat.
                        trolls(stage, 1, 12.0, 0.0, true, NetAddress(), TROLL_IP, 2.0);
                        stream(stage, seed, 1, 15.0, 0.2, 10.0, 0, 4.0);
                        stage.players.back()->script.comeBack = 5.0;
                        stage.players.back()->script.bRounds = true;
                      });
  plan.until = 120.0;
  plan.everyBound = 15.0;
  return plan;
}

inline LobbyCrowdPlan LobbyCrowdPlan::lostJoinsHonestHosts() {
  LobbyCrowdPlan plan = make("lost first joins", "two honest hosts of 4 places, a player every 2 s staying 10 s, a quarter losing their first join",
                      [](LobbyStage& stage, uint32_t seed) {
                        hosts(stage, 2, 4);
                        stream(stage, seed, 20, 2.0, 1.0, 10.0, 4);
                      });
  plan.until = 55.0;
  return plan;
}

inline std::vector<LobbyCrowdPlan> LobbyCrowdPlan::all() {
  const auto crowd = [](const char* name, const char* what, std::function<void(LobbyStage&, uint32_t)> populate, double p90) {
    LobbyCrowdPlan plan = make(name, what, std::move(populate));
    plan.p90Bound = p90;
    return plan;
  };
  std::vector<LobbyCrowdPlan> plans{
      crowd("honest crowd", "40 players arriving over four minutes", [](LobbyStage& s, uint32_t seed) { players(s, seed, 40, 1.0, 240.0); }, 10.0),
      quickLeavers(1.0),
      quickLeavers(2.0),
      lostJoinsHonestHosts(),
      crowd("lost first joins, 40", "40 players over four minutes, every fourth losing its first match",
            [](LobbyStage& s, uint32_t seed) { players(s, seed, 40, 1.0, 240.0, 4); }, 15.0),
      crowd("20% loss", "40 players and two hosts, a fifth of the datagrams to and from the lobby lost",
            [](LobbyStage& s, uint32_t seed) {
              hosts(s, 2, 4);
              players(s, seed, 40, 1.0, 240.0);
            },
            15.0),
      tinyLobbySilentTroll(),
      crowd("pausing troll, NAT newcomers", "three trolls pausing 12 s between sessions; three newcomers on the first's address",
            [](LobbyStage& s, uint32_t seed) {
              trolls(s, 3, 0.0, 12.0, false);
              players(s, seed, 40, 1.0, 240.0);
              newcomers(s, seed, 3);
            },
            15.0),
      crowd("silent troll", "a troll silent after each match (back 12 s later) among two hosts",
            [](LobbyStage& s, uint32_t seed) {
              hosts(s, 2, 4);
              trolls(s, 1, 12.0, 0.0, true);
              players(s, seed, 40, 1.0, 240.0);
            },
            12.0),
      crowd("fake host", "a host raising its count now and then, among two honest hosts",
            [](LobbyStage& s, uint32_t seed) {
              fakes(s, 1);
              hosts(s, 2, 4);
              players(s, seed, 40, 1.0, 240.0);
            },
            10.0),
      crowd("two fake hosts", "two count-raising fakes among two honest hosts",
            [](LobbyStage& s, uint32_t seed) {
              fakes(s, 2);
              hosts(s, 2, 4);
              players(s, seed, 40, 1.0, 240.0);
            },
            12.0),
      crowd("eight ghosts", "eight waiting games of one address that never answer a peer",
            [](LobbyStage& s, uint32_t seed) {
              ghosts(s, 8);
              players(s, seed, 40, 1.0, 240.0);
            },
            10.0),
      crowd("port hopper", "a ghost that withdraws after each match and comes back from a new port",
            [](LobbyStage& s, uint32_t seed) {
              trolls(s, 1, 0.0, 0.5, false);
              players(s, seed, 40, 1.0, 240.0);
            },
            12.0),
      crowd("three trolls blaming a host", "three port hoppers that, sent to the first honest host, stay the join's 8 s",
            [](LobbyStage& s, uint32_t seed) {
              hosts(s, 1, 4);
              trolls(s, 3, 0.0, 0.5, false, honestHost(0), 0x7F040001);
              players(s, seed, 40, 1.0, 240.0);
            },
            12.0),
      crowd("NAT newcomers", "three withdrawing port hoppers; three newcomers on the first's address",
            [](LobbyStage& s, uint32_t seed) {
              trolls(s, 3, 0.0, 0.5, false);
              players(s, seed, 40, 1.0, 240.0);
              newcomers(s, seed, 3);
            },
            15.0),
      lostWithdraws(),
      hoppingGhostSmallLobby(),
      hoppingGhostCrowd(false),
      hoppingGhostCrowd(true),
      crowd("bought meetings", "a withdrawing ghost whose address hosts 4 games that addresses of its own join",
            [](LobbyStage& s, uint32_t seed) {
              trolls(s, 1, 0.0, 0.5, false);
              boughtMeetings(s, 4);
              players(s, seed, 40, 1.0, 240.0);
            },
            15.0),
  };
  for (LobbyCrowdPlan& plan : plans) {
    if (std::string(plan.name).starts_with("20%")) plan.loss = {0.2, 0.2};
    if (std::string(plan.name).find("newcomers") != std::string::npos) plan.taggedBound = 30.0;
  }
  return plans;
}
