/*
 * Serves sequential reads from a heap buffer that the object owns.
 */
#include "engine/MemorySource.h"

#include <algorithm>
#include <cstring>

MemorySource::MemorySource(uint32_t size_) : size(size_), data(new uint8_t[size_ ? size_ : 1]) {}

MemorySource::~MemorySource() { delete[] data; }

int32_t MemorySource::read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Needs position <= size, or the unsigned subtraction wraps; size 10, position 8 and count 5
  // give 2.
  uint32_t n = std::min(uint32_t(count), size - position);
  if (n > 0) std::memcpy(buffer, data + position, n);
  position += n;
  return int32_t(n);
}
