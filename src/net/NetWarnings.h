#pragma once
// Rate limit of the WARNING lines about received datagrams, so that a flood of bad datagrams
// cannot grow the log without bound. In each window of WINDOW seconds (engine time) a source
// IPv4 address gets LINES_PER_SOURCE lines and all sources together LINES_PER_WINDOW; what is
// held back is counted and reported in one line when the next window opens. Data without a
// source address (files, in-process tests) is not limited.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "net/NetAddress.h"

class NetWarnings {
public:
  static constexpr int LINES_PER_SOURCE = 10;
  static constexpr int LINES_PER_WINDOW = 50;
  static constexpr double WINDOW = 10.0;
  static constexpr size_t MAX_SOURCES = 256;

  // True when a line about data from `source` may be logged at engine time `now` (and counts
  // it); false counts it as held back.
  bool admit(NetAddress source, double now);

private:
  void rollWindow(double now);

  double windowStart = 0.0;
  int lines = 0;
  int heldBack = 0;
  std::unordered_map<uint32_t, int> linesBySource;  // IPv4 address -> lines in this window
};
