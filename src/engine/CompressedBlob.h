#pragma once
// Signed compressed container (the body of the profile list and the settings record):
//   0  32  name "QZ5", zero padded (not checked on reading)
//  32  16  version "3.72", zero padded (not checked on reading)
//  48  16  MD5Digest with the container's key over bytes 64..end
//  64   4  unpacked length n (u32 little-endian)
//  68 ...  the n bytes as one zlib stream (zlib `compress` format)
#include <cstdint>
#include <string>
#include <vector>

class CompressedBlob {
public:
  enum { HEADER_SIZE = 64, NAME_SIZE = 32, VERSION_SIZE = 16 };
  static constexpr uint32_t NO_LIMIT = 0xFFFFFFFFu;

  CompressedBlob() = default;
  virtual ~CompressedBlob();
  CompressedBlob(const CompressedBlob&) = delete;
  CompressedBlob& operator=(const CompressedBlob&) = delete;

  // On success `data` holds the container.
  bool pack(const void* bytes, uint32_t length, uint32_t key);
  // On success `data` holds the unpacked bytes. A stored length above maxSize, or above what
  // zlib can produce from the stored bytes, is refused before anything is allocated.
  bool unpack(const void* bytes, uint32_t length, uint32_t key, uint32_t maxSize = NO_LIMIT);
  // Writes `data` to a temporary file beside path and renames it over path.
  bool save(const std::string& path) const;
  // Reads the whole file and unpacks it; a file longer than a container of maxSize bytes can
  // be is refused unread.
  bool load(const std::string& path, uint32_t key, uint32_t maxSize = NO_LIMIT);

  // One zlib stream (`compress` format) of the bytes into out; false when zlib fails.
  static bool compressBytes(const void* bytes, uint32_t length, std::vector<uint8_t>& out);
  // Largest length a zlib stream of storedLength bytes can inflate to (deflate's 1032:1).
  static uint64_t maxInflatedSize(uint64_t storedLength) { return storedLength * 1032 + 1024; }

  uint8_t* data = nullptr;
  uint32_t size = 0;

private:
  void release();
};
