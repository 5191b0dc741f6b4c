/*
 * Counts lines per kind within a time window: each call first closes a window that is over, then a
 * kind either spends one of its lines or adds to its left-out count.
 */
#include "LobbyLog.h"

#include "engine/StringHelpers.h"

#include <chrono>

LobbyLog::LobbyLog(Sink sink, int linesPerKind, double window)
    : sink(std::move(sink)), linesPerKind(linesPerKind), window(window) {}

void LobbyLog::rollLocked(double now) {
  // The start is negative until the first call, which opens a window at once. With 60 s, one
  // opened at 100 still holds at 159.9 and closes at 160.
  if (windowStart >= 0.0 && now < windowStart + window) return;
  for (const auto& [kind, count] : kinds)
    if (count.leftOut > 0)
      sink(stringFormat("log: %llu more \"%s\" lines were left out in the last %.0f s", (unsigned long long)count.leftOut,
                        kind.c_str(), window));
  kinds.clear();
  windowStart = now;
}

void LobbyLog::roll(double now) {
  std::lock_guard<std::mutex> guard(lock);
  rollLocked(now);
}

bool LobbyLog::admitLocked(const std::string& kind, double now) {
  rollLocked(now);
  Count& count = kinds[kind];
  if (count.written >= linesPerKind) {
    ++count.leftOut;
    return false;
  }
  ++count.written;
  return true;
}

double LobbyLog::clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
