#pragma once
// What the master server has learnt of the games of one IPv4 address, fading with a time
// constant of MEMORY seconds: the weight of the failures counted against them (`blame`) and how
// often they met a game of another address (`met`). A game that changes its port starts its new
// session with its address's record, split over the sessions that met: players behind one
// shared address who meet others carry little of one troll's blame.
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

private:
  double faded(double now) const { return now > at ? std::exp((at - now) / MEMORY) : 1.0; }
};
