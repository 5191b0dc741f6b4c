#pragma once
// Keyed digest: MD5 (RFC 1321) over a 32-bit key's four little-endian bytes, then the data.
#include <cstdint>

constexpr uint32_t MD5_RECORD_SALT = 0x3C9E1B47;  // key of the signed records

class MD5Digest {
public:
  void clear();
  // A length of 0 or less digests the key alone.
  void compute(uint32_t key, const void* data, int32_t length);
  bool equals(const MD5Digest& other) const;

  uint8_t bytes[16] = {};
};
