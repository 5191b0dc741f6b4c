/*
 * Packs bytes into a digest-signed zlib container, and checks and inflates one back. pack and
 * unpack both free the old buffer first and set data and size only at the very end, so a failed
 * call leaves the object empty. load reads a file and hands it to unpack, while save writes
 * whatever data holds and so belongs after pack.
 */
#include "engine/CompressedBlob.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/DiskFile.h"
#include "engine/LittleEndian.h"
#include "engine/MD5Digest.h"

namespace {
constexpr uint32_t BODY_OFFSET = CompressedBlob::HEADER_SIZE;
constexpr uint32_t DIGEST_OFFSET = 48;
}  // namespace

CompressedBlob::~CompressedBlob() { release(); }

void CompressedBlob::release() {
  delete[] data;
  data = nullptr;
  size = 0;
}

bool CompressedBlob::compressBytes(const void* bytes, uint32_t length, std::vector<uint8_t>& out) {
  uLongf compressedSize = ::compressBound(length);
  out.resize(compressedSize);
  int result = compress(out.data(), &compressedSize, static_cast<const Bytef*>(bytes), length);
  if (result != Z_OK) {
    out.clear();
    return false;
  }
  out.resize(compressedSize);
  return true;
}

// bytes must not point into this object's own data, which release frees before the input is read.
bool CompressedBlob::pack(const void* bytes, uint32_t length, uint32_t key) {
  release();
  if (length == 0) return false;
  std::vector<uint8_t> compressed;
  if (!compressBytes(bytes, length, compressed)) return false;
  // Summed in 64 bits so that the check below sees a total past 32 bits instead of a wrapped one.
  uint64_t total = uint64_t(HEADER_SIZE) + 4 + compressed.size();
  if (total > 0xFFFFFFFFu) return false;

  uint8_t* container = new (std::nothrow) uint8_t[total];
  if (!container) return false;
  std::memset(container, 0, HEADER_SIZE);
  std::memcpy(container, "QZ5", 3);
  std::memcpy(container + NAME_SIZE, "3.72", 4);
  uint8_t* body = container + BODY_OFFSET;
  putLE32(body, length);
  std::memcpy(body + 4, compressed.data(), compressed.size());

  MD5Digest digest;
  // The length and the stream must be in place by now, since the digest covers both; name and
  // version stay outside it.
  digest.compute(key, body, int32_t(total - HEADER_SIZE));
  std::memcpy(container + DIGEST_OFFSET, digest.bytes, sizeof(digest.bytes));
  data = container;
  size = uint32_t(total);
  return true;
}

bool CompressedBlob::unpack(const void* bytes, uint32_t length, uint32_t key, uint32_t maxSize) {
  release();
  if (length <= HEADER_SIZE || length - HEADER_SIZE > 0x7FFFFFFFu) return false;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  uint32_t bodyLength = length - HEADER_SIZE;

  MD5Digest expected, stored;
  expected.compute(key, in + BODY_OFFSET, int32_t(bodyLength));
  std::memcpy(stored.bytes, in + DIGEST_OFFSET, sizeof(stored.bytes));
  if (!expected.equals(stored)) return false;
  // A 66-byte input has a 2-byte body, too short for the length field; without this check
  // bodyLength - 4 would wrap to a huge value.
  if (bodyLength < 4) return false;

  uint32_t n = getLE32(in + BODY_OFFSET);
  uint32_t streamLength = bodyLength - 4;
  // A 10-byte stream may claim at most 10 * 1032 + 1024 = 11344 bytes.
  if (n > maxSize || n > maxInflatedSize(streamLength)) return false;

  // One byte is allocated when n is 0, so data is non-null after success even with size 0.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[n ? n : 1]);
  if (!buffer) return false;
  uLongf unpackedSize = n;
  int result = uncompress(buffer.get(), &unpackedSize, in + BODY_OFFSET + 4, streamLength);
  if (result != Z_OK || unpackedSize != n) return false;
  data = buffer.release();
  size = n;
  return true;
}

bool CompressedBlob::save(const std::string& path) const {
  return size != 0 && DiskFile::replaceFile(path, data, size);
}

bool CompressedBlob::load(const std::string& path, uint32_t key, uint32_t maxSize) {
  release();
  DiskFile file(path, DiskFile::MODE_READ);
  if (!file.bOk || file.size <= 0) return false;
  uint64_t limit = maxSize == NO_LIMIT ? 0x7FFFFFFFu
                                       : HEADER_SIZE + 4 + uint64_t(::compressBound(maxSize));
  if (uint64_t(file.size) > limit) return false;

  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[file.size]);
  if (!bytes || file.read(bytes.get(), file.size) != file.size) return false;
  return unpack(bytes.get(), uint32_t(file.size), key, maxSize);
}
