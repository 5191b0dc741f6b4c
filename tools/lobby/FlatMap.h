#pragma once
// A hash table from 64-bit keys (not 0) to values held in the table itself: open addressing with
// linear probing, at most half full, so that finding a key is usually one cache line, which can
// be loaded ahead (prefetch). Inserting may move every value and erasing may move some: no
// pointer to a value outlives the next insert or erase. A table given a limit makes room by
// erasing its oldest entry (the one inserted first), or its oldest one that is not to be kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

template <class V>
class FlatMap {
public:
  FlatMap() : slots(16) {}

  size_t size() const { return used; }
  size_t count(uint64_t key) const { return find(key) ? 1 : 0; }
  V* find(uint64_t key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  const V* find(uint64_t key) const {
    const Slot* s = slotOf(key);
    return s ? &s->value : nullptr;
  }
  // Every cache line of the key's first slot.
  void prefetch(uint64_t key) const {
    const char* slot = reinterpret_cast<const char*>(&slots[home(key)]);
    for (size_t at = 0; at < sizeof(Slot); at += 64) __builtin_prefetch(slot + at);
  }

  // A new value for a key that is not in the table.
  V& insert(uint64_t key) {
    if (2 * (used + 1) > slots.size()) grow();
    ++used;
    if (order.size() > 2 * used + 16) reorder();
    order.emplace_back(key, ++born);
    return place(key, V(), born);
  }

  // As insert, but a table holding `limit` entries first erases its oldest; true when it did.
  V& insertWithin(uint64_t key, size_t limit, bool& bEvicted) {
    return insertWithin(key, limit, bEvicted, [](const V&) { return false; });
  }
  // As above, but an entry for which `bKeep(value)` holds goes after those for which it does not:
  // it is passed over (and counts as newest from then on) while no more than KEPT_LOOKED such
  // entries were passed over for this insertion.
  static constexpr int KEPT_LOOKED = 16;
  template <class K>
  V& insertWithin(uint64_t key, size_t limit, bool& bEvicted, K bKeep) {
    bEvicted = used >= limit && limit > 0;
    if (bEvicted) eraseOldest(bKeep);
    return insert(key);
  }

  void erase(uint64_t key) {
    if (key == 0) return;
    size_t hole = home(key);
    while (slots[hole].key != key) {
      if (slots[hole].key == 0) return;
      hole = (hole + 1) & mask();
    }
    --used;
    // Later entries of the run move up into the hole unless their home lies after it.
    for (size_t next = (hole + 1) & mask(); slots[next].key != 0; next = (next + 1) & mask()) {
      const size_t wanted = home(slots[next].key);
      const bool bStays = hole <= next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
      if (bStays) continue;
      slots[hole] = std::move(slots[next]);
      hole = next;
    }
    slots[hole] = Slot();
  }

  // Erases every entry for which `pred(key, value)` holds, in one pass (the table is rebuilt).
  template <class P>
  void eraseIf(P pred) {
    std::vector<Slot> old(slots.size());
    old.swap(slots);
    used = 0;
    for (Slot& s : old)
      if (s.key != 0 && !pred(s.key, s.value)) {
        ++used;
        place(s.key, std::move(s.value), s.born);
      }
  }

  template <class F>
  void forEach(F f) {
    for (Slot& s : slots)
      if (s.key != 0) f(s.key, s.value);
  }
  template <class F>
  void forEach(F f) const {
    for (const Slot& s : slots)
      if (s.key != 0) f(s.key, s.value);
  }

private:
  struct Slot {
    uint64_t key = 0;
    uint64_t born = 0;  // its insertion's number
    V value{};
  };
  size_t mask() const { return slots.size() - 1; }
  size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask(); }
  V& place(uint64_t key, V&& value, uint64_t bornAt) {
    size_t i = home(key);
    while (slots[i].key != 0) i = (i + 1) & mask();
    slots[i].key = key;
    slots[i].born = bornAt;
    slots[i].value = std::move(value);
    return slots[i].value;
  }
  void grow() {
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    for (Slot& s : old)
      if (s.key != 0) place(s.key, std::move(s.value), s.born);
  }
  const Slot* slotOf(uint64_t key) const {
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots[i].key == key) return &slots[i];
      if (slots[i].key == 0) return nullptr;
    }
  }
  // Entries of `order` whose key was erased (or inserted again since) are skipped.
  template <class K>
  void eraseOldest(K bKeep) {
    int passed = 0;
    while (!order.empty()) {
      const auto [key, bornAt] = order.front();
      order.pop_front();
      Slot* s = const_cast<Slot*>(slotOf(key));
      if (!s || s->born != bornAt) continue;
      if (passed < KEPT_LOOKED && bKeep(std::as_const(s->value))) {
        ++passed;
        s->born = ++born;
        order.emplace_back(key, born);
        continue;
      }
      return erase(key);
    }
  }
  // The insertion order again, without the entries of erased keys.
  void reorder() {
    order.clear();
    for (const Slot& s : slots)
      if (s.key != 0) order.emplace_back(s.key, s.born);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  }

  std::vector<Slot> slots;
  size_t used = 0;
  std::deque<std::pair<uint64_t, uint64_t>> order;  // key and insertion number, oldest first
  uint64_t born = 0;
};
