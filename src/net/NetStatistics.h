#pragma once
// One second of an endpoint's traffic counters. Counters are plain wrapping 32-bit counts.
#include <cstdint>

#include "engine/QovBase.h"

class NetStatistics : public QovBase {
public:
  static constexpr int COMMAND_COUNTS = 16;
  static constexpr double WINDOW_LENGTH = 1.0;

  // Window [start, start + 1.0] with every counter 0.
  explicit NetStatistics(double start);

  // Every counter to 0; the times stay.
  void reset();
  // Adds each counter of `other` to this window's.
  void add(const NetStatistics* other);

  uint32_t packetsOut = 0;
  uint32_t packetsIn = 0;
  uint32_t bytesOut = 0;
  uint32_t bytesIn = 0;
  uint32_t payloadOut = 0;
  uint32_t payloadIn = 0;
  uint32_t resendRequests = 0;
  uint32_t resends = 0;
  uint32_t packetsLost = 0;
  uint32_t outOfOrder = 0;
  double startTime;
  double endTime;
  uint32_t commandCounts[COMMAND_COUNTS] = {};

  // The ten named counters, in order (for tests and displays that walk them).
  static constexpr uint32_t NetStatistics::*NAMED_COUNTERS[] = {
      &NetStatistics::packetsOut,     &NetStatistics::packetsIn,  &NetStatistics::bytesOut,
      &NetStatistics::bytesIn,        &NetStatistics::payloadOut, &NetStatistics::payloadIn,
      &NetStatistics::resendRequests, &NetStatistics::resends,    &NetStatistics::packetsLost,
      &NetStatistics::outOfOrder};
};
