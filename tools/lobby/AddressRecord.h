#pragma once
// What the master server has learnt of the games of one IPv4 address, fading with a time
// constant of MEMORY seconds: the weight of the failures counted against them (`blame`) and how
// often they met a game of another address (`met`). A game that changes its port starts its new
// session with its address's record, split over the sessions that met: players behind one
// shared address who meet others carry little of one troll's blame. A meeting counts by whom it
// was with: one with an address met lately counts nothing more, one with an address that meets
// nobody else little, one with a doubted address as little as its doubt says.
#include <array>
#include <cmath>
#include <cstdint>

struct AddressRecord {
  static constexpr double MEMORY = 300.0;

  double blame = 0.0;
  double met = 0.0;
  double at = 0.0;  // when both were brought up to date
  double noShowAt = -1.0;   // when one of its sessions last withdrew from a partner still trying
  uint64_t apartFrom = 0;   // a game one of its players failed with is not offered to its other
  double apartUntil = 0.0;  // sessions before this, unless they meet others

  void fadeTo(double now) {
    const double kept = faded(now);
    blame *= kept;
    met *= kept;
    at = now;
  }
  // Failures per meeting (in failures): what each new session of the address inherits.
  double doubtAt(double now) const {
    const double kept = faded(now);
    return blame * kept / (1.0 + met * kept);
  }
  double metAt(double now) const { return met * faded(now); }

  // What a meeting with `other` (an address whose record is `theirs`, if known) adds to `met`.
  double meetingWorth(uint32_t self, uint32_t other, const AddressRecord* theirs, double now) const {
    if (hasMetLately(other, now)) return 0.0;
    if (!theirs) return 1.0;
    const bool bMeetsOnlyUs = theirs->hasMetLately(self, now) && theirs->partnersLately(now) == 1;
    return (bMeetsOnlyUs ? LONE_PARTNER : 1.0) / (1.0 + theirs->doubtAt(now));
  }
  void notePartner(uint32_t other, double now) {
    Partner* slot = &partners[0];
    for (Partner& p : partners)
      if (p.ip == other || p.at < slot->at) slot = &p;
    for (Partner& p : partners)
      if (p.ip == other) slot = &p;
    *slot = {other, now};
  }
  static constexpr double LONE_PARTNER = 1.0 / 8.0;

private:
  struct Partner {
    uint32_t ip = 0;
    double at = -MEMORY;
  };
  std::array<Partner, 4> partners{};  // addresses it met lately, distinct

  bool hasMetLately(uint32_t other, double now) const {
    for (const Partner& p : partners)
      if (p.ip == other && now - p.at < MEMORY) return true;
    return false;
  }
  int partnersLately(double now) const {
    int count = 0;
    for (const Partner& p : partners) count += p.ip != 0 && now - p.at < MEMORY ? 1 : 0;
    return count;
  }
  double faded(double now) const { return now > at ? std::exp((at - now) / MEMORY) : 1.0; }
};
