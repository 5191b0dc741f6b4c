#include "engine/DiskFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "engine/Logger.h"
#include "engine/StringHelpers.h"

DiskFile::DiskFile(const std::string& name, int mode) {
  std::string path = toDiskPath(name);
  if (mode & MODE_READ) {
    stream = std::fopen(path.c_str(), "rb");
    if (!stream) return;
    struct stat info = {};
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
      // A folder opens on Linux but has no bytes to give.
      std::fclose(stream);
      stream = nullptr;
      return;
    }
    bOk = true;
    size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
      long length = std::ftell(stream);
      if (length >= 0 && length <= std::numeric_limits<int32_t>::max())
        size = static_cast<int32_t>(length);
    }
    std::fseek(stream, 0, SEEK_SET);
  } else if (mode & MODE_WRITE) {
    stream = std::fopen(path.c_str(), "wb");
    bOk = stream != nullptr;
  }
}

DiskFile::~DiskFile() { close(); }

int32_t DiskFile::read(void* buffer, int32_t count) {
  if (!bOk) return -1;
  if (count <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

void DiskFile::writeLine(const std::string& text) {
  write(text.data(), static_cast<int32_t>(text.size()));
  write("\r\n", 2);
}

void DiskFile::write(const void* bytes, int32_t count) {
  if (!bOk) return;
  if (count <= 0) return;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count))
    bWriteFailed = true;
}

bool DiskFile::seek(uint32_t offset) {
  return bOk && std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

void DiskFile::flush() {
  if (bOk && std::fflush(stream) != 0) bWriteFailed = true;
}

bool DiskFile::close() {
  if (!stream) return false;
  bool succeeded = std::fflush(stream) == 0 && !bWriteFailed;
  succeeded = std::fclose(stream) == 0 && succeeded;
  stream = nullptr;
  bOk = false;
  return succeeded;
}

bool DiskFile::replaceFile(const std::string& name, const void* bytes, size_t count) {
  std::string path = toDiskPath(name);
  std::string temporary = path + ".tmp";
  bool written = count <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
  if (written) {
    DiskFile file(temporary, MODE_WRITE);
    file.write(bytes, static_cast<int32_t>(count));
    written = file.close();
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  qovLog("DiskFile::replaceFile", "WARNING: Could not write '%s'.", path.c_str());
  return false;
}
