#pragma once
// All file input: a name is looked up in the loaded WAD archives' directory or on disk, and the
// caller gets a DataSource it reads and then deletes. Also the WAD creation mode (records every
// file opened from disk, writes the archives on destruction) and the signed compressed container
// on disk.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/WadEntry.h"

class DataSource;
class DiskFile;
class RuntimeClass;

class FileManager {
public:
  enum { WAD_VERSION = 2 };

  // Creation mode and its compression are fixed at construction (a packing tool sets them);
  // creation mode excludes reading from archives.
  explicit FileManager(bool createWad = false, bool compressWad = false);
  virtual RuntimeClass* getClass();
  virtual ~FileManager();  // in creation mode writes the collected archives
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // From the archive when bUseWad is set and bForceDisk is not, else from disk. Missing: fatal.
  DataSource* open(const std::string& name, uint32_t* size = nullptr);
  bool exists(const std::string& name) const;
  void verifyFile(const std::string& name) const;

  bool diskFileExists(const std::string& name) const;
  bool existsInWad(const std::string& name) const;
  const WadEntry* findEntry(const std::string& name) const;
  void verifyFileDisk(const std::string& name) const;
  void verifyFileWad(const std::string& name) const;

  DiskFile* openDisk(const std::string& name, uint32_t* size = nullptr);
  // A stored entry: the archive's DiskFile positioned at the entry; a compressed one: a
  // MemorySource holding the inflated bytes.
  DataSource* openWad(const std::string& name, uint32_t* size = nullptr);

  // Loads an archive's directory once; later entries of a known name are ignored. A damaged
  // archive is fatal with a message naming it.
  void useWad(const std::string& archiveName);
  // Creation mode: write one archive from the directory, then drop its entries.
  void saveSubWad(const std::string& archiveName);
  void flushCreatedWads();

  // Signed compressed container at folder + "/" + name, keyed by hashString(name + version).
  // Saving writes a temporary file and renames it; false when anything failed.
  bool savePackedFile(const void* data, uint32_t size, const std::string& folder,
                      const std::string& name, const std::string& version);
  // False when missing, damaged, signed for another name/version, or of another size (also 0).
  bool loadPackedFile(void* destination, uint32_t size, const std::string& folder,
                      const std::string& name, const std::string& version);

  // User files (profiles, settings, save games, the user configuration).
  enum UserFileState { USER_FILE_ABSENT, USER_FILE_LOADED, USER_FILE_SET_ASIDE, USER_FILE_LEFT };
  // Why a user file cannot be used, as the player is told it.
  enum UserFileReason { REASON_DAMAGED, REASON_NOT_REGULAR, REASON_TOO_LARGE, REASON_NO_PERMISSION,
                        REASON_UNREADABLE, REASON_COUNT };
  // Why the file cannot be read whole: empty when it is a readable regular file of at most
  // maxSize bytes, or when it is missing. Nothing is opened that is not a regular file. The
  // reason, when asked for, is set with a non-empty answer.
  static std::string userFileProblem(const std::string& path, uint64_t maxSize, UserFileReason* reason = nullptr);
  // loadPackedFile for a user file: a file that exists but cannot be used is set aside
  // (setAsideUserFile) and the destination is left alone.
  UserFileState loadUserPackedFile(void* destination, uint32_t size, const std::string& folder,
                                   const std::string& name, const std::string& version);
  // Renames a user file that cannot be used aside (DiskFile::setAside) with one WARNING naming
  // it and the detail, and notes it in setAsideNotices. USER_FILE_LEFT when it could not be
  // moved: it stays as it is and its owner must not write over it.
  UserFileState setAsideUserFile(const std::string& path, const std::string& detail,
                                 UserFileReason reason = REASON_DAMAGED);
  // Removes the temporary files that a write cut short by a kill or a crash left in the folder.
  static void removeStrayTemporaries(const std::string& folder);
  // A user file set aside or left alone in this run, for the player: its name, why, and the
  // name it is kept under (empty when it was left where it was).
  struct SetAsideNotice {
    std::string fileName;
    UserFileReason reason;
    std::string keptAs;
  };
  std::vector<SetAsideNotice> setAsideNotices;

  // A user file that could not be written (DiskFile::replaceFile). The player is told once per
  // run: takeFailedSavesToTell gives the names noted so far the first time it finds any, and
  // nothing after that (the log names every later one).
  void noteFailedSave(const std::string& path);
  std::vector<std::string> takeFailedSavesToTell();
  std::vector<std::string> failedSaves;
  bool bFailedSavesTold = false;

  // "'name' in 'archive'" of the entry read last, for a fatal check that fails on its bytes.
  std::string lastArchiveEntry;
  bool bForceDisk = false;
  bool bCreateWad = false;
  std::unordered_map<std::string, size_t> directory;  // name -> index into entries
  std::vector<WadEntry> entries;                       // directory in insertion order
  std::string wadFileName;
  bool bUseWad = true;
  bool bCompressWad = false;

private:
  void addEntry(const WadEntry& entry);
  bool useArchiveSource() const { return bUseWad && !bForceDisk; }
};
