/*
 * Opens named files either straight from disk or out of archives, and keeps the user's own files
 * usable when they are damaged. useWad reads an archive's directory into entries, with directory
 * mapping each name to its index, and openWad then finds, seeks and inflates through that table.
 * When archives are being created, openDisk instead records what is opened under the archive last
 * named to useWad, and saveSubWad later packs those files. Missing or damaged program data ends in
 * a fatal error, while a bad user file is moved aside and reported through notices.
 */
#include "engine/FileManager.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/CompressedBlob.h"
#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "engine/MemorySource.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "engine/WadWriter.h"

QOV_IMPLEMENT_GETCLASS(FileManager, void, "FileManager");

namespace {

// Loops because a source may return fewer bytes than asked; 0 or -1 before count is reached is a
// failure. Each request is capped at 2^30 so that it fits the signed count of read().
bool readExact(DataSource& source, void* buffer, uint32_t count) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    int32_t got = source.read(p, int32_t(std::min<uint32_t>(count, 1u << 30)));
    if (got <= 0) return false;
    p += got;
    count -= uint32_t(got);
  }
  return true;
}

// Callers carry on without a return after this, relying on it never coming back.
[[noreturn]] void damagedArchive(const std::string& archive, const std::string& reason) {
  std::string message = stringFormat("Archive '%s' is damaged: %s.", archive.c_str(),
                                     reason.c_str());
  QOV_ERROR(message.c_str());
}

// The name of one directory record: scrambled when the first byte has bit 7 set, else plain.
// False when the 80 bytes hold no terminator.
bool unscrambleName(const uint8_t* record, std::string& name) {
  uint8_t field[WadWriter::NAME_SIZE];
  std::memcpy(field, record, sizeof(field));
  if (field[0] & 0x80)
    for (uint8_t& b : field) b ^= WadWriter::NAME_KEY;
  // The terminator is sought after unscrambling, since the XOR changes the zero byte along with
  // the rest of the field.
  const void* end = std::memchr(field, 0, sizeof(field));
  if (!end) return false;
  name.assign(reinterpret_cast<const char*>(field),
              static_cast<const uint8_t*>(end) - field);
  return true;
}

}  // namespace

FileManager::FileManager(bool createWad, bool compressWad)
    : bCreateWad(createWad), bUseWad(!createWad), bCompressWad(compressWad) {
  qovLog("FileManager::FileManager", "Starting...");
  if (bCreateWad) QOV_ASSERT(!bUseWad);
}

// Entries recorded while creating archives stay in memory until they are flushed, here at the
// latest.
FileManager::~FileManager() {
  if (bCreateWad) flushCreatedWads();
}

// The caller owns the returned stream and must delete it. A missing name is fatal, so ask exists()
// first when absence is acceptable.
DataSource* FileManager::open(const std::string& name, uint32_t* size) {
  if (useArchiveSource()) return openWad(name, size);
  return openDisk(name, size);
}

bool FileManager::exists(const std::string& name) const {
  return useArchiveSource() ? existsInWad(name) : diskFileExists(name);
}

void FileManager::verifyFile(const std::string& name) const {
  if (useArchiveSource())
    verifyFileWad(name);
  else
    verifyFileDisk(name);
}

bool FileManager::diskFileExists(const std::string& name) const { return fileExists(name); }

bool FileManager::existsInWad(const std::string& name) const { return findEntry(name) != nullptr; }

// The pointer leads into entries: do not hold it across a change to that container.
const WadEntry* FileManager::findEntry(const std::string& name) const {
  auto it = directory.find(name);
  return it == directory.end() ? nullptr : &entries[it->second];
}

void FileManager::verifyFileDisk(const std::string& name) const {
  if (!diskFileExists(name)) QOV_ERROR(("File '" + name + "' does not exist.").c_str());
}

void FileManager::verifyFileWad(const std::string& name) const {
  if (!existsInWad(name)) QOV_ERROR(("File '" + name + "' does not exist.").c_str());
}

// The first entry with a name wins, so an archive loaded earlier hides same-named files of later
// ones. The index is taken before the push, when size() is still the slot the new entry will get.
void FileManager::addEntry(const WadEntry& entry) {
  if (directory.count(entry.name)) return;
  directory.emplace(entry.name, entries.size());
  entries.push_back(entry);
}

DiskFile* FileManager::openDisk(const std::string& name, uint32_t* size) {
  verifyFileDisk(name);
  auto f = std::make_unique<DiskFile>(name, DiskFile::MODE_READ);
  if (!f->bOk)
    QOV_ERROR(stringFormat("File '%s' could not be opened: %s.", name.c_str(), f->failure.c_str()).c_str());
  // DiskFile reports -1 for a length above 2147483647 bytes, which must not reach the unsigned
  // cast below.
  if (f->size < 0) QOV_ERROR(("File '" + name + "' could not be measured.").c_str());
  if (size) *size = uint32_t(f->size);
  // Opening a file is what enlists it for the archive. Offset 0 and equal sizes are placeholders;
  // packing reads the file again by name. bForceDisk keeps the packing's own reads out of this.
  if (bCreateWad && !bForceDisk) {
    if (existsInWad(name))
      qovLog("FileManager::openDisk", "Skipping already existing file '%s' in wad creation.",
             name.c_str());
    else
      addEntry(WadEntry{name, wadFileName, 0, uint32_t(f->size), uint32_t(f->size)});
  }
  return f.release();
}

DataSource* FileManager::openWad(const std::string& name, uint32_t* size) {
  verifyFileWad(name);
  // A copy, so that the entry stays valid whatever the calls below do to the table.
  const WadEntry e = *findEntry(name);
  // Set before the first read, because ErrorManager puts this text into a bare assertion failure
  // to point at the data being read.
  lastArchiveEntry = "'" + name + "' in '" + e.wadFile + "'";
  std::unique_ptr<DiskFile> file(openDisk(e.wadFile));
  if (!file->seek(e.offset)) damagedArchive(e.wadFile, "cannot seek to '" + name + "'");
  if (size) *size = e.originalSize;
  // The stream handed back is the whole archive positioned at the entry. It does not end where the
  // entry ends, so the caller must stop after size bytes.
  if (!e.isCompressed()) return file.release();

  std::vector<uint8_t> compressed(e.storedSize);
  if (!readExact(*file, compressed.data(), e.storedSize))
    damagedArchive(e.wadFile, "'" + name + "' is cut short");
  file.reset();
  auto source = std::make_unique<MemorySource>(e.originalSize);
  Bytef* uncompressedData = source->data;
  // Goes in as the room in the buffer and comes back as the number of bytes produced.
  uLongf uncompressedSize = e.originalSize;
  const Bytef* compressedData = compressed.data();
  uLong compressedSize = e.storedSize;
  if (uncompress(uncompressedData, &uncompressedSize, compressedData, compressedSize) != Z_OK)
    damagedArchive(e.wadFile, "'" + name + "' does not inflate");
  // zlib also returns Z_OK for a stream that ends early, so a short result has to be caught by its
  // length.
  if (uncompressedSize != e.originalSize)
    damagedArchive(e.wadFile, stringFormat("'%s' inflates to %lu bytes, not %u", name.c_str(),
                                           (unsigned long)uncompressedSize, e.originalSize));
  return source.release();
}

void FileManager::useWad(const std::string& archiveName) {
  // Set before the early return, since openDisk needs the name when archives are being created.
  wadFileName = archiveName;
  if (bCreateWad || !bUseWad || existsInWad(archiveName)) return;
  // The archive is entered under its own name, which makes a second call for it return at the
  // check above.
  addEntry(WadEntry{archiveName, archiveName, 0, 0, 0});

  std::unique_ptr<DiskFile> file(openDisk(archiveName));
  uint64_t fileSize = uint64_t(file->size);
  uint8_t header[8];
  if (!readExact(*file, header, sizeof(header))) damagedArchive(archiveName, "no header");
  uint32_t wadVersion = getLE32(header);
  if (wadVersion != WAD_VERSION)
    damagedArchive(archiveName, stringFormat("version %u, not %d (wadVersion==WAD_VERSION)", wadVersion, int(WAD_VERSION)));
  uint32_t count = getLE32(header + 4);
  // Worked out in 64 bits so that a huge count cannot wrap round and pass the check. Once it has
  // passed, the directory is no longer than the file, so the 32-bit cast of the read below loses
  // nothing.
  uint64_t directoryBytes = uint64_t(count) * WadWriter::RECORD_SIZE;
  if (WadWriter::HEADER_SIZE + directoryBytes > fileSize)
    damagedArchive(archiveName, stringFormat("directory of %u entries is cut short", count));

  std::vector<uint8_t> records(directoryBytes);
  if (!readExact(*file, records.data(), uint32_t(directoryBytes)))
    damagedArchive(archiveName, "directory is cut short");
  bool bLog = qov && !qov->bDebugLocked;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* record = &records[size_t(i) * WadWriter::RECORD_SIZE];
    WadEntry e;
    if (!unscrambleName(record, e.name))
      damagedArchive(archiveName, stringFormat("entry %u has an unterminated name", i));
    e.wadFile = archiveName;
    // The three little-endian numbers follow the 80-byte name field.
    e.offset = getLE32(record + 80);
    e.originalSize = getLE32(record + 84);
    e.storedSize = getLE32(record + 88);
    // In 32 bits an offset of 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 and seem to lie inside
    // the file.
    if (uint64_t(e.offset) + e.storedSize > fileSize)
      damagedArchive(archiveName, "'" + e.name + "' lies past the end");
    // Refused here because openWad later allocates originalSize bytes on the word of this record.
    if (e.isCompressed() && e.originalSize > CompressedBlob::maxInflatedSize(e.storedSize))
      damagedArchive(archiveName, "'" + e.name + "' has an impossible size");
    addEntry(e);
    if (bLog)
      qovLog("FileManager::useWad", "%s WAD contents: %s @ %d (%d/%d bytes) %s",
             archiveName.c_str(), e.name.c_str(), int(e.offset), int(e.storedSize),
             int(e.originalSize), e.isCompressed() ? "COMPRESSED" : "OK");
  }
}

// Packs the files recorded for one archive, reading each from disk again, and drops them from the
// table. Entries of other archives stay in their order.
void FileManager::saveSubWad(const std::string& archiveName) {
  WadWriter writer(bCompressWad);
  bool oldForceDisk = bForceDisk;
  // Otherwise, while creating archives, openDisk would take these reads for new requests and log
  // each as already existing.
  bForceDisk = true;
  std::vector<WadEntry> kept;
  for (const WadEntry& e : entries) {
    if (e.wadFile != archiveName) {
      kept.push_back(e);
      continue;
    }
    uint32_t size = 0;
    std::unique_ptr<DataSource> source(openDisk(e.name, &size));
    std::vector<uint8_t> bytes(size);
    if (!readExact(*source, bytes.data(), size))
      QOV_ERROR(("File '" + e.name + "' could not be read.").c_str());
    writer.addFile(e.name, std::move(bytes));
  }
  bForceDisk = oldForceDisk;
  writer.write(archiveName);

  // Removing entries shifts the indices, so both tables are rebuilt: with files of archives x, y,
  // x, saving x moves the y entry from index 1 to 0. flushCreatedWads passes a name that lives
  // inside entries, so archiveName must not be used after this clear.
  entries.clear();
  directory.clear();
  for (const WadEntry& e : kept) addEntry(e);
}

// Each round removes at least the first entry, so the loop comes to an end.
void FileManager::flushCreatedWads() {
  while (!entries.empty()) saveSubWad(entries.front().wadFile);
}

bool FileManager::savePackedFile(const void* data, uint32_t size, const std::string& folder,
                                 const std::string& name, const std::string& version) {
  if (size == 0) return false;
  // loadPackedFile derives the key the same way, so a file must be loaded with the name and
  // version it was saved with.
  uint32_t key = hashString((name + version).c_str());
  CompressedBlob blob;
  return blob.pack(data, size, key) && blob.save(folder + "/" + name);
}

// The destination is written only after the blob has loaded with exactly the expected size; on
// failure it keeps its contents, such as defaults set beforehand.
bool FileManager::loadPackedFile(void* destination, uint32_t size, const std::string& folder,
                                 const std::string& name, const std::string& version) {
  if (size == 0) return false;
  uint32_t key = hashString((name + version).c_str());
  CompressedBlob blob;
  if (!blob.load(folder + "/" + name, key, size) || blob.size != size) return false;
  std::memcpy(destination, blob.data, size);
  return true;
}

// An empty result means no problem, and a missing file counts as none. The reason is set ahead of
// each check, so it holds a leftover value when the result is empty and must be read only with a
// non-empty one.
std::string FileManager::userFileProblem(const std::string& path, uint64_t maxSize, UserFileReason* reason) {
  UserFileReason ignored;
  UserFileReason& why = reason ? *reason : ignored;
  int64_t length = 0;
  DiskFile::Kind kind = DiskFile::kindOf(path, &length);
  if (kind == DiskFile::MISSING) return std::string();
  why = REASON_NOT_REGULAR;
  if (kind == DiskFile::NOT_REGULAR) return "not a regular file";
  why = REASON_TOO_LARGE;
  if (uint64_t(length) > maxSize) return stringFormat("larger than %llu bytes", (unsigned long long)maxSize);
  DiskFile probe(path, DiskFile::MODE_READ);
  if (probe.bOk) return std::string();
  const int error = probe.failureError;
  // Error 0 means DiskFile had no system error to give, as when the name stopped being a regular
  // file after the check above.
  why = error == EACCES || error == EPERM ? REASON_NO_PERMISSION : error == 0 ? REASON_NOT_REGULAR : REASON_UNREADABLE;
  return probe.failure;
}

FileManager::UserFileState FileManager::loadUserPackedFile(void* destination, uint32_t size,
                                                           const std::string& folder, const std::string& name,
                                                           const std::string& version) {
  // Joined without a slash, while loadPackedFile adds one: folder must bring its own trailing
  // slash, and the doubled one there names the same file.
  std::string path = folder + name;
  if (DiskFile::kindOf(path) == DiskFile::MISSING) return USER_FILE_ABSENT;
  // compressBound is zlib's worst case for size bytes, so an oversized file is turned away before
  // its contents are loaded.
  uint64_t largest = CompressedBlob::HEADER_SIZE + 4 + uint64_t(::compressBound(size));
  UserFileReason reason = REASON_DAMAGED;
  std::string problem = userFileProblem(path, largest, &reason);
  if (problem.empty() && loadPackedFile(destination, size, folder, name, version)) return USER_FILE_LOADED;
  // With no problem found, reason is only a leftover from userFileProblem and is not passed on.
  return problem.empty() ? setAsideUserFile(path, "damaged") : setAsideUserFile(path, problem, reason);
}

FileManager::UserFileState FileManager::setAsideUserFile(const std::string& path, const std::string& detail,
                                                         UserFileReason reason) {
  std::string keptAs;
  if (DiskFile::setAside(path, keptAs)) {
    qovLog("FileManager::setAsideUserFile", "WARNING: '%s' could not be used (%s); moved it aside as '%s' and "
           "went on with defaults.", path.c_str(), detail.c_str(), keptAs.c_str());
    setAsideNotices.push_back({extractFileName(path), reason, extractFileName(keptAs)});
    return USER_FILE_SET_ASIDE;
  }
  qovLog("FileManager::setAsideUserFile", "WARNING: '%s' could not be used (%s) nor moved aside; it is left as it "
         "is, not written over, and the game goes on with defaults.", path.c_str(), detail.c_str());
  // The empty kept name marks a file that could not be moved.
  setAsideNotices.push_back({extractFileName(path), reason, std::string()});
  return USER_FILE_LEFT;
}

// Keeps the bare file name, once, however often its save fails.
void FileManager::noteFailedSave(const std::string& path) {
  const std::string name = extractFileName(path);
  if (std::find(failedSaves.begin(), failedSaves.end(), name) == failedSaves.end()) failedSaves.push_back(name);
}

// Gives the list a single time; an empty list does not use that up. Failures noted afterwards are
// still collected but no longer returned here.
std::vector<std::string> FileManager::takeFailedSavesToTell() {
  if (bFailedSavesTold || failedSaves.empty()) return {};
  bFailedSavesTold = true;
  return failedSaves;
}

void FileManager::removeStrayTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string prefix = getGameShortName() + ".";
  const std::string suffix = DiskFile::temporarySuffix();
  std::error_code error;
  // The error_code forms do not throw on file system errors, so a missing or unreadable folder
  // just ends the loop.
  for (fs::directory_iterator it(toDiskPath(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The length test stops prefix and suffix from sharing a dot: with prefix "abc." the name
    // "abc.tmp" matches both but has 7 characters, not more than 8.
    bool ours = name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    // Kept apart from the loop's own error, so trouble with one file does not end the sweep.
    std::error_code kindError;
    if (!ours || !it->is_regular_file(kindError)) continue;
    fs::remove(it->path(), kindError);
    qovLog("FileManager::removeStrayTemporaries", "Removed '%s', left by a write that did not finish.",
           name.c_str());
  }
}
