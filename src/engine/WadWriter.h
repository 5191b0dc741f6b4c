#pragma once
// Writes a WAD archive (version 2), little-endian:
//   0       4     version (2)
//   4       4     entry count N
//   8       92*N  records: 80-byte name (zero-terminated, random-filled, XORed with 0xB7),
//                 u32 data offset from the file start, u32 originalSize, u32 storedSize
//   8+92N   ...   entry data back to back in record order
// An entry is zlib-compressed (`compress` format) only when that makes it shorter than 0.95
// times its length; storedSize then differs from originalSize. Name padding draws from the
// engine's 15-bit generator (seed it with crtSrand for a reproducible archive).
#include <cstdint>
#include <string>
#include <vector>

class WadWriter {
public:
  enum { RECORD_SIZE = 92, NAME_SIZE = 80, HEADER_SIZE = 8 };
  static constexpr uint8_t NAME_KEY = 0xB7;

  explicit WadWriter(bool bCompress) : bCompress(bCompress) {}

  // Names are at most 79 bytes (a longer one is the caller's mistake: fatal).
  void addFile(const std::string& name, std::vector<uint8_t> bytes);
  void addFile(const std::string& name, const void* bytes, uint32_t size);
  size_t count() const { return files.size(); }
  // Writes the archive; false (with a WARNING) when the file could not be written.
  bool write(const std::string& archiveName);

  // The scrambled 80-byte name field.
  static void scrambleName(const std::string& name, uint8_t field[NAME_SIZE]);
  // The rule for keeping the compressed form: compressed < 0.95 x original (as doubles).
  static bool isCompressionWorthIt(uint64_t compressedSize, uint64_t originalSize);

private:
  struct File {
    std::string name;
    std::vector<uint8_t> bytes;  // stored form once prepared
    uint32_t originalSize = 0;
  };
  void prepare(File& file);

  bool bCompress;
  std::vector<File> files;
};
