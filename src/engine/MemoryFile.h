#pragma once
// A whole file read into memory, through the file manager (archive or disk), or from disk while
// there is no file manager.
#include <cstdint>
#include <string>

class MemoryFile {
public:
  // An empty name gives an empty file and touches nothing. A missing file is fatal when it comes
  // through the file manager (callers test with FileManager::exists first); without a file
  // manager it gives an empty file.
  explicit MemoryFile(const std::string& name);
  virtual ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  uint8_t* pData = nullptr;
  uint32_t size = 0;

  // Bytes that could not be read (the source ended early); the buffer holds zeros there.
  uint32_t missingBytes = 0;
};
