/*
 * Limits how often each IPv4 address is served, refilling its tokens only when it next asks, from
 * the time passed. `take` finds or creates the address's slot and spends a token, pruning first if
 * a new address meets a full table. Probing stops at an empty slot, so the table must always keep
 * some free.
 */
#include "RequestBuckets.h"

#include <algorithm>

RequestBuckets::RequestBuckets(size_t capacity, double rate, double burst)
    : capacity(std::max<size_t>(capacity, 1)), rate(rate), burst(burst) {
  // A capacity of 65536 gives 131072 slots; a power of two lets `mask` wrap the index.
  size_t size = 16;
  while (size < 2 * this->capacity) size *= 2;
  slots.resize(size);
  mask = size - 1;
}

// The slot of `ip`, or the empty slot where it would go.
RequestBuckets::Slot* RequestBuckets::find(uint32_t ip) {
  size_t i = home(ip);
  while (slots[i].ip != 0 && slots[i].ip != ip) i = (i + 1) & mask;
  return &slots[i];
}

bool RequestBuckets::isFull(const Slot& s, double now) const {
  return s.tokens + std::max(0.0, now - s.last) * rate >= burst;
}

bool RequestBuckets::take(uint32_t ip, double now) {
  if (ip == 0) return false;
  Slot* s = find(ip);
  if (s->ip == 0) {
    if (count >= capacity) {
      prune(now);
      // Pruning rebuilds the table, so the slot found before may now be another address's.
      s = find(ip);
      if (count >= capacity) return false;
    }
    *s = Slot{ip, float(burst), now};
    ++count;
  }
  const double tokens = std::min(burst, s->tokens + std::max(0.0, now - s->last) * rate);
  s->last = now;
  if (tokens < 1.0) {
    s->tokens = float(tokens);
    return false;
  }
  s->tokens = float(tokens - 1.0);
  return true;
}

// Rebuilt without the full buckets (removal from an open-addressed table moves the others).
void RequestBuckets::prune(double now) {
  std::vector<Slot> kept;
  for (const Slot& s : slots)
    if (s.ip != 0 && !isFull(s, now)) kept.push_back(s);
  std::fill(slots.begin(), slots.end(), Slot());
  count = kept.size();
  for (const Slot& s : kept) *find(s.ip) = s;
}
