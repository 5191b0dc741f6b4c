#pragma once
// What a crowd of scripted players found at the lobby: the waits of its honest players (from
// their first registration to their first game with another player, or, for a player that
// counts its rounds, each round it finished; -1 when they never met),
// those of the tagged ones (newcomers behind a troll's address), and the lobby's log lines that
// blame an honest player: a "failed:", "ignored:" or "held" line that blames one of its addresses
// (and how many "failed" lines the log's bound left out). Players whose script ran late by more than a bound (a
// starved machine) are left out and counted.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/LobbyStage.h"

struct LobbyCrowdOutcome {
  std::vector<double> waits;
  std::vector<double> taggedWaits;
  std::vector<std::string> blamed;
  int leftOut = 0;  // "failed" lines the lobby's log left out (its bound per minute)
  int late = 0;     // honest players left out

  static LobbyCrowdOutcome of(const LobbyStage& stage, const std::vector<std::string>& log, double lateBound = 1e9) {
    LobbyCrowdOutcome out;
    std::vector<std::string> honest;
    for (const auto& p : stage.players) {
      if (!p->script.bHonest) continue;
      for (const NetAddress& at : p->sessions) honest.push_back(at.toString());
      if (p->script.kind != LobbyScriptedPlayer::PLAYER || p->firstAt < 0.0) continue;
      if (p->latest > lateBound) {
        ++out.late;
        continue;
      }
      std::vector<double>& waits = p->script.bTagged ? out.taggedWaits : out.waits;
      if (p->metAt < 0.0) waits.push_back(-1.0);
      else if (!p->script.bRounds) waits.push_back(p->metAt - p->firstAt);
      else waits.insert(waits.end(), p->roundWaits.begin(), p->roundWaits.end());
    }
    for (const std::string& line : log) {
      if (isBlame(line, honest)) out.blamed.push_back(line);
      if (line.starts_with("log: ") && line.find(" more \"failed\" lines") != std::string::npos) out.leftOut += std::atoi(line.c_str() + 5);
    }
    return out;
  }
  int neverMet() const { return int(std::count(waits.begin(), waits.end(), -1.0)); }
  // The waits with "never" as the longest.
  static std::vector<double> sorted(std::vector<double> values) {
    std::replace(values.begin(), values.end(), -1.0, 1e9);
    std::sort(values.begin(), values.end());
    return values;
  }
  static double percentile(const std::vector<double>& sortedValues, int percent) {
    if (sortedValues.empty()) return 0.0;
    return sortedValues[(sortedValues.size() * size_t(percent) + 99) / 100 - 1];
  }

private:
  // The one a line blames: the address after "could not meet" (its witness comes first), else
  // the first address it names.
  static bool isBlame(const std::string& line, const std::vector<std::string>& honest) {
    if (!line.starts_with("failed: ") && !line.starts_with("ignored: ") && !line.starts_with("held ")) return false;
    const size_t witness = line.find(" could not meet ");
    const size_t from = witness != std::string::npos && line.find(" took others") == std::string::npos ? witness + 16 : line.find(' ') + 1;
    const std::string accused = line.substr(from, line.find_first_of(" ,:", line.find(':', from) + 1) - from);
    return std::find(honest.begin(), honest.end(), accused) != honest.end();
  }
};
