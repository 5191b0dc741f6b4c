#pragma once
// User files in tests: ways a file can be unusable, made on disk; the check that none of its
// bytes were lost (they are still in the file itself or in one of the copies set aside beside
// it, "name.bad", "name.2.bad", ...); and the records as they stand on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "support/TestEngine.h"

enum class Damage { UNREADABLE, DIRECTORY, FIFO, TRUNCATED, FLIPPED, OVERSIZED };

struct DamageCase {
  Damage damage;
  const char* what;
};

inline constexpr DamageCase kDamageCases[] = {
    {Damage::UNREADABLE, "no read permission"}, {Damage::DIRECTORY, "directory"}, {Damage::FIFO, "named pipe"},
    {Damage::TRUNCATED, "truncated"},           {Damage::FLIPPED, "flipped bytes"}, {Damage::OVERSIZED, "over the size limit"},
};

// The bytes a damaged regular file holds, made from the good file's bytes. Flipped bytes turn
// letters into control characters and other bytes into their complement, so text and binary
// files both change where it matters; the oversized file keeps the good bytes at its start.
inline std::string damagedBytes(Damage damage, const std::string& good, size_t sizeLimit) {
  std::string bytes = good;
  if (damage == Damage::TRUNCATED) bytes.resize(good.size() / 2);
  if (damage == Damage::FLIPPED)
    for (size_t at = good.size() / 3; at < good.size(); at += good.size() / 5 + 1) {
      unsigned char c = static_cast<unsigned char>(bytes[at]);
      bytes[at] = static_cast<char>(std::isalpha(c) ? c & 0x1F : ~c);
    }
  if (damage == Damage::OVERSIZED) bytes.resize(sizeLimit + 1, 'x');
  return bytes;
}

// Puts the damaged form of good at path and returns the bytes it holds (empty for a folder or a
// pipe). An unreadable file is a good copy with mode 000 (only a process that is not root is
// stopped by it).
inline std::string makeDamaged(const std::string& path, Damage damage, const std::string& good, size_t sizeLimit) {
  std::filesystem::remove_all(path);
  if (damage == Damage::DIRECTORY) {
    std::filesystem::create_directories(path + "/inside");
    return std::string();
  }
  if (damage == Damage::FIFO) {
    mkfifo(path.c_str(), 0666);
    return std::string();
  }
  std::string bytes = damage == Damage::UNREADABLE ? good : damagedBytes(damage, good, sizeLimit);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  if (damage == Damage::UNREADABLE) chmod(path.c_str(), 0);
  return bytes;
}

// The copies set aside beside path, in the order they were made.
inline std::vector<std::string> setAsideCopies(const std::string& path) {
  std::vector<std::string> copies;
  for (int n = 1; n < 100; ++n) {
    std::string copy = n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
    std::error_code error;
    if (std::filesystem::symlink_status(copy, error).type() != std::filesystem::file_type::not_found)
      copies.push_back(copy);
  }
  return copies;
}

// What stands at path: "file:" + its bytes, "directory", "fifo" or "missing" (root reads past
// mode 000).
inline std::string contentAt(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  switch (fs::symlink_status(path, error).type()) {
    case fs::file_type::regular: return "file:" + readWholeFile(path);
    case fs::file_type::directory: return "directory";
    case fs::file_type::fifo: return "fifo";
    case fs::file_type::not_found: return "missing";
    default: return "other";
  }
}

// True when what was made at path by makeDamaged still stands at path or in a copy set aside.
inline bool originalKept(const std::string& path, Damage damage, const std::string& bytes) {
  const std::string expected =
      damage == Damage::DIRECTORY ? "directory" : damage == Damage::FIFO ? "fifo" : "file:" + bytes;
  if (contentAt(path) == expected) return true;
  for (const std::string& copy : setAsideCopies(path))
    if (contentAt(copy) == expected) return true;
  return false;
}

// A record (the profile list "QZ5.pro", the settings "QZ5.hst") as its packed container in the
// data folder holds it; empty when it is missing or does not load.
inline std::vector<uint8_t> storedRecord(const std::string& name, int size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!qov->fileManager->loadPackedFile(bytes.data(), uint32_t(size), getAppDataPath(true), name, "3.72")) return {};
  return bytes;
}
