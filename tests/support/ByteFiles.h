/*
 * Files pass through as byte vectors, in which the LE32 pair edits or reads fields by offset;
 * errors are not reported to the caller.
 */
#pragma once
// Writing and reading whole binary files and little-endian fields in tests.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  // Opened at the end, so tellg gives the size; a file that cannot be opened gives an empty
  // vector.
  std::vector<uint8_t> bytes(in ? size_t(std::max<std::streamoff>(in.tellg(), 0)) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// Grows the vector with zeros when the field passes its end; 0x01020304 is stored as 04 03 02 01.
inline void putLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(value >> (8 * i));
}

// Needs at + 4 <= bytes.size(), as nothing here checks it.
inline uint32_t getLE32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}
