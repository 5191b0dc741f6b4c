/*
 * Checksums through zlib; the early return keeps a negative length from becoming a huge uInt.
 */
#include "engine/Crc32.h"

#include <zlib.h>

uint32_t crc32(const void* bytes, int32_t length) {
  if (length < 1) return 0;
  return uint32_t(::crc32(0L, static_cast<const Bytef*>(bytes), uInt(length)));
}
