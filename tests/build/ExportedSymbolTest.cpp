// The game exports the functions it puts in place of the C library's for the libraries it loads.
#include "support/ByteFiles.h"

#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

template <typename T>
bool readAt(const std::vector<uint8_t>& file, size_t at, T& value) {
  if (at > file.size() || file.size() - at < sizeof(T)) return false;
  std::memcpy(&value, file.data() + at, sizeof(T));
  return true;
}

// The names a 64-bit ELF file defines in its dynamic symbol table (empty when it has none).
std::set<std::string> dynamicDefinitions(const std::vector<uint8_t>& file) {
  std::set<std::string> names;
  Elf64_Ehdr header;
  if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols, strings;
    if (!readAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), symbols) || symbols.sh_type != SHT_DYNSYM) continue;
    if (!readAt(file, header.e_shoff + symbols.sh_link * sizeof(Elf64_Shdr), strings)) return names;
    for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (!readAt(file, at, symbol) || symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size) continue;
      const size_t name = strings.sh_offset + symbol.st_name;
      if (name < file.size()) names.insert(std::string(reinterpret_cast<const char*>(file.data() + name), strnlen(reinterpret_cast<const char*>(file.data() + name), file.size() - name)));
    }
  }
  return names;
}

// The OpenGL driver destroys, and frees, mutexes its rasterizer threads may still hold; the
// game's destroy waits for their unlock, which it can only do where the driver finds it.
TEST(ExportedSymbolTest, TheGameExportsItsMutexDestroy) {
  const std::set<std::string> names = dynamicDefinitions(readBytes(QZ5_TEST_BUILD_GAME));
  ASSERT_FALSE(names.empty()) << QZ5_TEST_BUILD_GAME;
  EXPECT_TRUE(names.count("pthread_mutex_destroy")) << QZ5_TEST_BUILD_GAME;
}

}  // namespace
