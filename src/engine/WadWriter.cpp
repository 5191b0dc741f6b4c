/*
 * Collects files in memory and writes them out as one archive. addFile() queues the raw bytes;
 * write() then prepares each entry, fills in its directory record and sends the directory followed
 * by the data to disk. Entries keep the order in which they were added, in the records as well as
 * in the data.
 */
#include "engine/WadWriter.h"

#include <zlib.h>

#include <cstring>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "platform/win32/CRandom.h"

void WadWriter::addFile(const std::string& name, std::vector<uint8_t> bytes) {
  QOV_ASSERT(name.size() < NAME_SIZE);
  QOV_ASSERT(bytes.size() <= 0x7FFFFFFFu);
  // Taken before the move below, which empties bytes.
  uint32_t size = uint32_t(bytes.size());
  files.push_back(File{name, std::move(bytes), size});
}

void WadWriter::addFile(const std::string& name, const void* bytes, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  addFile(name, std::vector<uint8_t>(p, p + size));
}

void WadWriter::scrambleName(const std::string& name, uint8_t field[NAME_SIZE]) {
  QOV_ASSERT(name.size() < NAME_SIZE);
  // Draws 80 random numbers whatever the name's length, so each entry advances the generator
  // equally.
  for (int i = 0; i < NAME_SIZE; i++) field[i] = uint8_t(crtRand() % 255);
  // Copies the terminating zero as well, which the 79-byte limit leaves room for.
  std::memcpy(field, name.c_str(), name.size() + 1);
  for (int i = 0; i < NAME_SIZE; i++) field[i] ^= NAME_KEY;
}

bool WadWriter::isCompressionWorthIt(uint64_t compressedSize, uint64_t originalSize) {
  // Of 1000 bytes, 949 is worth keeping and 950 is not. An empty file stays uncompressed, as
  // nothing is less than zero.
  return double(compressedSize) < 0.95 * double(originalSize);
}

void WadWriter::prepare(File& file) {
  if (!bCompress) return;
  const Bytef* uncompressedData = file.bytes.data();
  uLong uncompressedSize = file.originalSize;
  uLongf compressedSize = compressBound(uncompressedSize);
  std::vector<uint8_t> compressed(compressedSize);
  Bytef* pCompressed = compressed.data();
  QOV_ASSERT(compress(pCompressed, &compressedSize, uncompressedData, uncompressedSize) == Z_OK);
  if (isCompressionWorthIt(compressedSize, uncompressedSize)) {
    compressed.resize(compressedSize);
    file.bytes = std::move(compressed);
  } else {
    qovLog("WadWriter::write", "Compression NOT worth it for file %s", file.name.c_str());
  }
}

bool WadWriter::write(const std::string& archiveName) {
  size_t n = files.size();
  qovLog("WadWriter::write", "Writing: WAD %s (%d entries).", archiveName.c_str(), int(n));
  std::vector<uint8_t> directory(HEADER_SIZE + RECORD_SIZE * n);
  putLE32(&directory[0], 2);
  putLE32(&directory[4], uint32_t(n));
  // Data starts right behind the directory, at 192 for two entries. The offset has 64 bits so that
  // the limit check below sees the true sum.
  uint64_t offset = directory.size();
  for (size_t i = 0; i < n; i++) {
    File& file = files[i];
    // Must come before the offset and stored size are used, because it may replace the bytes with
    // a shorter form.
    prepare(file);
    uint8_t* record = &directory[HEADER_SIZE + RECORD_SIZE * i];
    scrambleName(file.name, record);
    QOV_ASSERT(offset + file.bytes.size() <= 0xFFFFFFFFu);
    putLE32(record + 80, uint32_t(offset));
    putLE32(record + 84, file.originalSize);
    putLE32(record + 88, uint32_t(file.bytes.size()));
    offset += file.bytes.size();
  }

  DiskFile out(archiveName, DiskFile::MODE_WRITE);
  out.write(directory.data(), int32_t(directory.size()));
  for (const File& file : files) {
    qovLog("WadWriter::write", "Writing: %s (%d bytes).", file.name.c_str(),
           int(file.originalSize));
    out.write(file.bytes.data(), int32_t(file.bytes.size()));
  }
  // The queue is emptied even when writing fails, so another attempt needs the files added again.
  files.clear();
  if (out.close()) return true;
  qovLog("WadWriter::write", "WARNING: Could not write '%s'.", archiveName.c_str());
  return false;
}
