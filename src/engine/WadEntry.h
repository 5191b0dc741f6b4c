#pragma once
// One file of a WAD archive's directory. Stored data is zlib-compressed exactly when
// storedSize differs from originalSize.
#include <cstdint>
#include <string>

struct WadEntry {
  std::string name;
  std::string wadFile;  // the archive that holds it
  uint32_t offset = 0;
  uint32_t originalSize = 0;
  uint32_t storedSize = 0;

  bool isCompressed() const { return storedSize != originalSize; }
};
