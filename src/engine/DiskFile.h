#pragma once
// The program's file on disk over a binary C stream: read whole files, write logs and user files.
// Names may use '/' or '\\'.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/DataSource.h"

class DiskFile : public DataSource {
public:
  enum { MODE_READ = 1, MODE_WRITE = 2 };

  // MODE_READ opens for reading and learns the size; else MODE_WRITE truncates or creates.
  DiskFile(const std::string& name, int mode);
  ~DiskFile() override;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  int32_t read(void* buffer, int32_t count) override;
  void writeLine(const std::string& text);  // the bytes, then CR LF
  void write(const void* bytes, int32_t count);
  bool seek(uint32_t offset);
  void flush();
  // False when any write so far failed (disk full, not open).
  bool writesSucceeded() const { return bOk && !bWriteFailed; }
  // Flushes and closes; false when the file was not open or a write or the close failed.
  bool close();

  // User files: writes the bytes to name + ".tmp" in the same folder and renames it over name.
  // A failure logs a WARNING, leaves the old file as it was and returns false.
  static bool replaceFile(const std::string& name, const void* bytes, size_t count);

  int32_t size = 0;  // length when opened for reading, -1 when unknown, 0 when writing
  bool bOk = false;

private:
  std::FILE* stream = nullptr;
  bool bWriteFailed = false;
};
