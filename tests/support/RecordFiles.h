#pragma once
// Helpers for the tests of the user records (profiles, save games, settings): a bare engine
// with a file manager in a temporary data folder, hex text of bytes, and the keyed digest.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/FileManager.h"
#include "engine/MD5Digest.h"
#include "support/ByteFiles.h"
#include "support/TestEngine.h"

class RecordEngine : public TestEngine {
public:
  RecordEngine() { engine->fileManager = new FileManager(); }
  ~RecordEngine() {
    delete engine->fileManager;
    engine->fileManager = nullptr;
  }
  // A sibling folder of the data folder ("3.60", "3.55", ...), created.
  std::string versionFolder(const std::string& version) const {
    std::string path = folder() + "/" + version + "/";
    std::filesystem::create_directories(path);
    return path;
  }
};

inline std::string hexOf(const uint8_t* bytes, size_t n) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < n; i++) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

inline std::string keyedDigestHex(uint32_t key, const uint8_t* bytes, size_t n) {
  MD5Digest digest;
  digest.compute(key, bytes, static_cast<int32_t>(n));
  return hexOf(digest.bytes, sizeof(digest.bytes));
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::string text = readWholeFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline int32_t le32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                 uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

// A record (QZ5.pro, QZ5.hst) as a data folder (ending in "/") holds it, read by the engine's
// file manager; empty when it does not load.
inline std::vector<uint8_t> savedRecord(const std::string& folder, const std::string& name, int size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!qov->fileManager->loadPackedFile(bytes.data(), uint32_t(size), folder, name, "3.72")) return {};
  return bytes;
}

// Where the settings record keeps the seconds played, added to only as the game ends.
constexpr size_t kTotalPlayTimeAt = 832;

inline size_t countOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) count++;
  return count;
}
