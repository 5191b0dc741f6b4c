#pragma once
// A hash table from 64-bit keys (not 0) to values held in the table itself: open addressing with
// linear probing, at most half full, so that finding a key is usually one cache line, which can
// be loaded ahead (prefetch). Inserting may move every value and erasing may move some: no
// pointer to a value outlives the next insert or erase.
#include <cstddef>
#include <cstdint>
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
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots[i].key == key) return &slots[i].value;
      if (slots[i].key == 0) return nullptr;
    }
  }
  void prefetch(uint64_t key) const { __builtin_prefetch(&slots[home(key)]); }

  // A new value for a key that is not in the table.
  V& insert(uint64_t key) {
    if (2 * (used + 1) > slots.size()) grow();
    ++used;
    return place(key, V());
  }

  void erase(uint64_t key) {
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
        place(s.key, std::move(s.value));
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
    V value{};
  };
  size_t mask() const { return slots.size() - 1; }
  size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask(); }
  V& place(uint64_t key, V&& value) {
    size_t i = home(key);
    while (slots[i].key != 0) i = (i + 1) & mask();
    slots[i].key = key;
    slots[i].value = std::move(value);
    return slots[i].value;
  }
  void grow() {
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    for (Slot& s : old)
      if (s.key != 0) place(s.key, std::move(s.value));
  }

  std::vector<Slot> slots;
  size_t used = 0;
};
