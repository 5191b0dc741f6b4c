#pragma once
// Token buckets of requests per IPv4 address: each address may send `rate` requests a second
// on average and `burst` at once. The buckets live in one flat table (open addressing, at most
// half full), so that a look-up touches a cache line or two however many addresses are known.
// At most `capacity` addresses are tracked; a new address beyond them is turned away until
// `prune` forgets the addresses whose buckets are full again (they are as good as new).
#include <cstddef>
#include <cstdint>
#include <vector>

class RequestBuckets {
public:
  RequestBuckets(size_t capacity, double rate, double burst);

  // Takes a token of `ip`'s bucket; false when it has none (or the table has no room).
  bool take(uint32_t ip, double now);
  void prune(double now);
  size_t size() const { return count; }
  // Starts loading `ip`'s slot, for a `take` a little later.
  void prefetch(uint32_t ip) const { __builtin_prefetch(&slots[home(ip)]); }

private:
  struct Slot {
    uint32_t ip = 0;  // 0: empty (no request comes from 0.0.0.0)
    float tokens = 0.0f;
    double last = 0.0;
  };
  size_t home(uint32_t ip) const { return size_t((uint64_t(ip) * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
  Slot* find(uint32_t ip);
  bool isFull(const Slot& s, double now) const;

  std::vector<Slot> slots;
  size_t mask = 0;
  size_t capacity;
  size_t count = 0;
  double rate, burst;
};
