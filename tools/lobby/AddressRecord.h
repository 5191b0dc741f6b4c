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
#include <array>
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
  // The games joins of its sessions to went unseen, each remembered for a while: once joins of
  // two of its sessions went unseen (at one game or at several), each such game is not offered to
  // its sessions (`bApart`), unless they meet others. The oldest gives way to a new one.
  struct Unseen {
    uint64_t host = 0;
    uint64_t by = 0;  // the session whose join went unseen there first
    double until = 0.0;
    bool bApart = false;
  };
  static constexpr int UNSEEN_GAMES = 6;
  std::array<Unseen, UNSEEN_GAMES> unseen{};
  // The live entry for `host`, or nullptr.
  const Unseen* unseenAt(uint64_t host, double now) const {
    for (const Unseen& u : unseen)
      if (u.host == host && now < u.until) return &u;
    return nullptr;
  }
  // Whether a join of a session other than `session` went unseen anywhere lately.
  bool isUnseenElsewhereThan(uint64_t session, double now) const {
    return std::any_of(unseen.begin(), unseen.end(), [&](const Unseen& u) { return now < u.until && u.by != session; });
  }
  bool isKeptFromAHost(double now) const {
    return std::any_of(unseen.begin(), unseen.end(), [&](const Unseen& u) { return now < u.until && u.bApart; });
  }
  double unseenUntil() const {
    double until = 0.0;
    for (const Unseen& u : unseen) until = std::max(until, u.until);
    return until;
  }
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
