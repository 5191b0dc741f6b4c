/*
 * Decides per received datagram whether its warning may be logged, opening a new window lazily on
 * the first call after the old one ends.
 */
#include "net/NetWarnings.h"

#include "engine/Logger.h"

void NetWarnings::rollWindow(double now) {
  if (heldBack > 0)
    qovLog("NetWarnings::admit", "WARNING: %d more warnings about received data were not logged.", heldBack);
  windowStart = now;
  lines = heldBack = 0;
  linesBySource.clear();
}

bool NetWarnings::admit(NetAddress source, double now) {
  if (source == NetAddress()) return true;
  // A clock that runs backwards also opens a new window.
  if (now < windowStart || now >= windowStart + WINDOW) rollWindow(now);
  auto it = linesBySource.find(source.getIP());
  // Once the table is full, a new address gets no entry and is held back below.
  if (it == linesBySource.end() && linesBySource.size() < MAX_SOURCES)
    it = linesBySource.emplace(source.getIP(), 0).first;
  if (lines >= LINES_PER_WINDOW || it == linesBySource.end() || it->second >= LINES_PER_SOURCE) {
    heldBack += 1;
    return false;
  }
  it->second += 1;
  lines += 1;
  return true;
}
