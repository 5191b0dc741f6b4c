#pragma once
// The program's file on disk over a binary C stream: read whole files, write logs and user files
// (a write never follows a link at the name).
// Names may use '/' or '\\'. Only regular files are opened for reading; nothing here blocks on a
// named pipe or a device.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/DataSource.h"

class DiskFile : public DataSource {
public:
  // MODE_PRIVATE with MODE_WRITE: the file is the user's alone (UserOnlyFile.h).
  enum { MODE_READ = 1, MODE_WRITE = 2, MODE_PRIVATE = 4 };
  // What a name refers to, learnt without opening it.
  enum Kind { MISSING, REGULAR, NOT_REGULAR };

  // MODE_READ opens a regular file for reading and learns the size; else MODE_WRITE truncates
  // or creates. When the file does not open, `failure` says why.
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

  // The kind of the name and, for a regular file, its length in bytes.
  static Kind kindOf(const std::string& name, int64_t* length = nullptr);

  // User files: writes the bytes to a new file name + ".tmp" in the same folder (never through
  // a link), syncs it, renames it over name and syncs the folder. A failure of any step (the
  // write, the sync, the close, the rename) logs a WARNING, notes the name with the file manager
  // (FileManager::noteFailedSave) and, with why, in SaveFailures, removes the temporary, leaves
  // the old file as it was and returns false; a success takes the name out of SaveFailures.
  // bPrivate: the file is the user's alone (UserOnlyFile.h).
  static bool replaceFile(const std::string& name, const void* bytes, size_t count, bool bPrivate = false);

  // Tests: the system calls replaceFile's steps go through, so that one of them can be made to
  // fail; a null member is the system's own call.
  struct ReplaceSteps {
    ssize_t (*write)(int, const void*, size_t) = nullptr;
    int (*sync)(int) = nullptr;
    int (*close)(int) = nullptr;
    int (*rename)(const char*, const char*) = nullptr;
  };
  static void setReplaceStepsForTests(const ReplaceSteps& steps);
  static const char* temporarySuffix() { return ".tmp"; }

  // Renames name (whatever it is) to the first free of name + ".bad", name + ".2.bad", ...;
  // never replaces an earlier one and copies nothing. True, with the new name in keptAs, only
  // when afterwards name is gone and keptAs exists.
  static bool setAside(const std::string& name, std::string& keptAs);

  // The last maxBytes of a regular file (all of it when shorter), whatever its length; false
  // when it is missing or not a regular file.
  static bool readTail(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>& bytes);

  int32_t size = 0;  // length when opened for reading, -1 when unknown, 0 when writing
  bool bOk = false;
  std::string failure;
  int failureError = 0;  // the system's error number behind failure, 0 when it has none

private:
  bool openForReading(const std::string& path);
  bool openForWriting(const std::string& path, bool bPrivate);

  std::FILE* stream = nullptr;
  bool bWriteFailed = false;
};
