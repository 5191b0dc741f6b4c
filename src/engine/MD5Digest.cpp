/*
 * Computes and compares MD5 digests that depend on a key as well as on the data.
 */
#include "engine/MD5Digest.h"

#include <md5.h>

#include <cstring>

void MD5Digest::clear() { std::memset(bytes, 0, sizeof(bytes)); }

void MD5Digest::compute(uint32_t key, const void* data, int32_t length) {
  // Shifts fix the byte order on any machine: 0x3C9E1B47 is digested as 47, 1B, 9E, 3C.
  const uint8_t keyBytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16),
                               uint8_t(key >> 24)};
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, keyBytes, sizeof(keyBytes));
  if (length > 0) MD5Update(&context, static_cast<const uint8_t*>(data), size_t(length));
  MD5Final(bytes, &context);
}

bool MD5Digest::equals(const MD5Digest& other) const {
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}
