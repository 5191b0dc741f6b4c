#pragma once
// A row per crowd of what its runs showed, as a Markdown table: the honest players' waits over
// all runs (median, 90th percentile, longest; never met counts as the longest), players never met
// and the runs with any, failure lines naming an honest player and the runs with any, the
// tagged newcomers' 90th-percentile and longest waits, and the "failed" lines the lobby's log
// bound left out.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/LobbyCrowdOutcome.h"

class LobbyWaitTable {
public:
  void add(const std::string& crowd, const LobbyCrowdOutcome& outcome) {
    Row& row = rowOf(crowd);
    ++row.runs;
    row.waits.insert(row.waits.end(), outcome.waits.begin(), outcome.waits.end());
    row.tagged.insert(row.tagged.end(), outcome.taggedWaits.begin(), outcome.taggedWaits.end());
    const int never = outcome.neverMet() + int(std::count(outcome.taggedWaits.begin(), outcome.taggedWaits.end(), -1.0));
    row.neverMet += never;
    row.runsNeverMet += never > 0 ? 1 : 0;
    row.blamed += int(outcome.blamed.size());
    row.runsBlamed += outcome.blamed.empty() ? 0 : 1;
    row.leftOut += outcome.leftOut;
    if (row.example.empty() && !outcome.blamed.empty()) row.example = outcome.blamed.front();
  }

  std::string text() const {
    std::string out =
        "| crowd | runs | median s | p90 s | longest s | never met (runs) | blaming the honest (runs) | newcomers' p90 / longest s | failed lines left out |\n"
        "|---|---|---|---|---|---|---|---|---|\n";
    for (const Row& row : rows) {
      const std::vector<double> waits = LobbyCrowdOutcome::sorted(row.waits);
      const std::vector<double> tagged = LobbyCrowdOutcome::sorted(row.tagged);
      char line[512];
      std::snprintf(line, sizeof line, "| %s | %d | %s | %s | %s | %d (%d) | %d (%d) | %s | %d |\n", row.crowd.c_str(), row.runs,
                    seconds(LobbyCrowdOutcome::percentile(waits, 50)).c_str(), seconds(LobbyCrowdOutcome::percentile(waits, 90)).c_str(),
                    seconds(waits.empty() ? 0.0 : waits.back()).c_str(), row.neverMet, row.runsNeverMet, row.blamed, row.runsBlamed,
                    tagged.empty() ? "-" : (seconds(LobbyCrowdOutcome::percentile(tagged, 90)) + " / " + seconds(tagged.back())).c_str(),
                    row.leftOut);
      out += line;
    }
    for (const Row& row : rows)
      if (!row.example.empty()) out += "  " + row.crowd + ", e.g.: " + row.example + "\n";
    return out;
  }

private:
  struct Row {
    std::string crowd;
    int runs = 0;
    std::vector<double> waits, tagged;
    int neverMet = 0, runsNeverMet = 0, blamed = 0, runsBlamed = 0, leftOut = 0;
    std::string example;
  };
  Row& rowOf(const std::string& crowd) {
    for (Row& row : rows)
      if (row.crowd == crowd) return row;
    rows.emplace_back();
    rows.back().crowd = crowd;
    return rows.back();
  }
  static std::string seconds(double value) {
    if (value >= 1e9) return "never";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
  }

  std::vector<Row> rows;
};
