#pragma once
// A stream of bytes the caller reads and then deletes (a disk file, an archive entry, a buffer).
#include <cstdint>

class DataSource {
public:
  virtual ~DataSource();
  // Reads up to count bytes into buffer; returns how many were read (fewer at the end of the
  // data, 0 past it), or -1 when the source is not readable.
  virtual int32_t read(void* buffer, int32_t count) = 0;
};
