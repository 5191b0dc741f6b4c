#pragma once
// What the master server has learnt of the games of one IPv4 address, fading with a time
// constant of MEMORY seconds: the weight of the failures counted against them (`blame`) and how
// often they met a game of another address (`met`). A game that changes its port starts its new
// session with its address's record, split over the sessions that met: players behind one
// shared address who meet others carry little of one troll's blame. A meeting counts by whom it
// was with: one with an address met lately counts nothing more, one with an address that meets
// nobody else, or only addresses this one meets too, little, one with a doubted address as
// little as its doubt says. The addresses met lately are bits of a hash (this window's and the
// last one's), so no number of them escapes it; and meetings divide the blame by at most
// 1 + MET_LIMIT, so that no number of addresses that meet each other buys a record back.
#include <algorithm>
#include <bit>
#include <utility>
#include <cmath>
#include <cstdint>

struct AddressRecord {
  static constexpr double MEMORY = 300.0;
  static constexpr double MET_LIMIT = 2.0;

  double blame = 0.0;
  double met = 0.0;
  double at = 0.0;  // when both were brought up to date
  double noShowAt = -1.0;   // when one of its sessions last withdrew from a partner still trying
  uint64_t unseenAt = 0;     // a game a join of one of its sessions to went unseen...
  uint64_t unseenBy = 0;     // ...that session...
  double unseenUntil = 0.0;  // ...remembered until this
  uint64_t apartFrom = 0;    // a game joins of two of its sessions to went unseen is not offered
  double apartUntil = 0.0;   // to its other sessions before this, unless they meet others
  uint64_t lastJoiner = 0;  // its session last sent to join a host...
  double joinedAt = -1.0;   // ...then
  uint64_t ports = 0;       // the ports its games used, as bits of a hash

  // Notes `port`; true when it was new (its bit was not set).
  bool notePort(uint16_t port) {
    const uint64_t bit = uint64_t(1) << ((uint32_t(port) * 0x9E3779B1u) >> 26);
    return !(std::exchange(ports, ports | bit) & bit);
  }

  void fadeTo(double now) {
    const double kept = faded(now);
    blame *= kept;
    met *= kept;
    at = now;
  }
  // Failures per meeting (in failures): what each new session of the address inherits.
  double doubtAt(double now) const {
    const double kept = faded(now);
    return blame * kept / (1.0 + std::min(met * kept, MET_LIMIT));
  }
  double metAt(double now) const { return met * faded(now); }

  // What a meeting with `other` (an address whose record is `theirs`, if known) adds to `met`.
  // Its share is the part of the other's partners that are neither this address nor its own
  // partners (at least LONE_PARTNER).
  double meetingWorth(uint32_t self, uint32_t other, const AddressRecord* theirs, double now) const {
    const uint64_t mine = partnersAt(now);
    if (mine & bitOf(other)) return 0.0;
    if (!theirs) return 1.0;
    const uint64_t elsewhere = theirs->partnersAt(now) & ~bitOf(self);
    const double outside = double(std::popcount(elsewhere & ~mine)) / std::max(std::popcount(elsewhere), 1);
    return std::max(outside, LONE_PARTNER) / (1.0 + theirs->doubtAt(now));
  }
  void notePartner(uint32_t other, double now) {
    if (now - windowAt >= MEMORY) partnersNow = 0;
    if (now - windowAt >= MEMORY / 2) {
      partnersBefore = partnersNow;
      partnersNow = 0;
      windowAt = now;
    }
    partnersNow |= bitOf(other);
  }
  static constexpr double LONE_PARTNER = 1.0 / 8.0;

private:
  uint64_t partnersNow = 0, partnersBefore = 0;  // addresses met in this window and the last
  double windowAt = -MEMORY;  // this window's start

  static uint64_t bitOf(uint32_t ip) { return uint64_t(1) << ((ip * 0x9E3779B1u) >> 26); }
  uint64_t partnersAt(double now) const {
    if (now - windowAt >= MEMORY) return 0;
    return now - windowAt >= MEMORY / 2 ? partnersNow : partnersNow | partnersBefore;
  }
  double faded(double now) const { return now > at ? std::exp((at - now) / MEMORY) : 1.0; }
};
