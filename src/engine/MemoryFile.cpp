/*
 * Reads a whole source into one buffer that the object owns and frees. The buffer is sized from
 * the length reported at opening, then filled by repeated reads. A source that ends early keeps
 * its reported size, so callers must look at missingBytes to notice it.
 */
#include "engine/MemoryFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/DiskFile.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"

namespace {

// Opens through the engine's file manager, or straight from disk while there is none.
std::unique_ptr<DataSource> openSource(const std::string& name, uint32_t& size) {
  if (qov && qov->fileManager) return std::unique_ptr<DataSource>(qov->fileManager->open(name, &size));
  auto file = std::make_unique<DiskFile>(name, DiskFile::MODE_READ);
  // A size of 0 or below becomes 0, which the constructor takes as nothing to read.
  size = file->size > 0 ? static_cast<uint32_t>(file->size) : 0;
  return file;
}

}  // namespace

MemoryFile::MemoryFile(const std::string& name) {
  if (name.empty()) return;
  uint32_t expected = 0;
  std::unique_ptr<DataSource> source = openSource(name, expected);
  if (!source || expected == 0) return;
  pData = new uint8_t[expected];
  size = expected;
  uint32_t done = 0;
  while (done < size) {
    // read takes a signed 32-bit count, so a request stops at 1 GiB; 3 GiB need at least three.
    int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(size - done, 1u << 30));
    int32_t got = source->read(pData + done, chunk);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  if (done < size) {
    missingBytes = size - done;
    std::memset(pData + done, 0, missingBytes);
    qovLog("MemoryFile::MemoryFile", "WARNING: '%s' ended after %u of %u bytes.", name.c_str(), done,
           size);
  }
}

MemoryFile::~MemoryFile() { delete[] pData; }
