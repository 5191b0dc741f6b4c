/*
 * Clears or sums one window's traffic counters through member pointers for the named ones and an
 * index for the command counts, leaving both times untouched.
 */
#include "net/NetStatistics.h"

NetStatistics::NetStatistics(double start) : startTime(start), endTime(start + WINDOW_LENGTH) {}

void NetStatistics::reset() {
  for (auto counter : NAMED_COUNTERS) this->*counter = 0;
  for (uint32_t& count : commandCounts) count = 0;
}

void NetStatistics::add(const NetStatistics* other) {
  for (auto counter : NAMED_COUNTERS) this->*counter += other->*counter;
  for (int i = 0; i < COMMAND_COUNTS; ++i) commandCounts[i] += other->commandCounts[i];
}
