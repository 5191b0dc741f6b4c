#pragma once
// A DataSource over an owned buffer (an inflated archive entry).
#include <cstdint>

#include "engine/DataSource.h"

class MemorySource : public DataSource {
public:
  explicit MemorySource(uint32_t size);  // the buffer is left uninitialised
  ~MemorySource() override;
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

  // Copies min(count, size - position) bytes and advances; 0 at the end.
  int32_t read(void* buffer, int32_t count) override;

  uint32_t size;
  uint8_t* data;
  uint32_t position = 0;
};
