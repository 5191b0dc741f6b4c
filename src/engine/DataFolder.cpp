#include "engine/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/StringHelpers.h"

namespace dataFolder {

const char* const kOverride = "U3_APP_DATA_PATH";
// Where no place gives a folder: a path under a device, where nothing can be made or written.
const char* const kNowhere = "/dev/null";

DataFolder::AccountLookup accountLookup = nullptr;

std::vector<std::string> levelsOf(bool bOverride) {
  if (bOverride) return {std::string("/") + kGameVersionText};
  return {"/Vantreel", std::string("/") + kGameShortNameText, std::string("/") + kGameVersionText};
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// '/' separators, no final '/' (the root stays "/").
std::string withoutFinalSlash(const std::string& path) {
  std::string folder = toDiskPath(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

DataFolder::Account systemAccount() {
  DataFolder::Account account;
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
  struct passwd entry {};
  struct passwd* result = nullptr;
  int error = 0;
  while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || !result) return account;
  account.bKnown = true;
  account.user = entry.pw_name ? entry.pw_name : "";
  account.home = entry.pw_dir ? entry.pw_dir : "";
  return account;
}

// A home folder that must exist already (a home is never made): "" when it is one, else why not.
std::string homeProblem(const std::string& home) {
  if (home.empty()) return "is empty";
  if (home[0] != '/') return "is not an absolute path";
  struct stat info {};
  if (stat(home.c_str(), &info) != 0)
    return errno == ENOENT ? "does not exist" : std::string("cannot be read (") + std::strerror(errno) + ")";
  return S_ISDIR(info.st_mode) ? "" : "is not a folder";
}

// The folder under a home where programs keep their users' data ("" for no home).
std::string shareFolderOf(const std::string& home) {
  if (home.empty()) return "";
  return (home == "/" ? std::string() : home) + "/.local/share";
}

// What is wrong at `path`, said of the place that names `named`.
std::string about(const std::string& path, const std::string& named, const std::string& predicate) {
  return path == named ? predicate : "has '" + path + "', which " + predicate;
}

// 0 when the path is a folder, else why not (ENOENT when nothing is there).
int existingFolderError(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// The folders of `path`'s levels: made, or (bMake false) looked at, missing ones counted as made.
// "" when they can be used, else why not, said of the place that names `named`.
std::string prepareLevels(const std::string& named, std::string path, const std::vector<std::string>& levels,
                          bool bMake) {
  for (const std::string& level : levels) {
    path += level;
    const int error = bMake ? makeFolderForUsers(path) : existingFolderError(path);
    if (error == ENOENT && !bMake) return "";
    if (error) return about(path, named, std::string("cannot be made (") + std::strerror(error) + ")");
  }
  if (access(path.c_str(), W_OK | X_OK) != 0)
    return about(path, named, std::string("cannot be written (") + std::strerror(errno) + ")");
  return "";
}

// Makes the data folder under `base` (the base itself too, with its parents, unless it must
// exist already): "" when it can be used, else why not, said of the place that names `named`.
// With bMake false nothing is made: a missing folder that would be made counts as usable.
std::string prepare(const std::string& named, const std::string& base, const std::vector<std::string>& levels,
                    bool bMakeBase, bool bMake) {
  if (base.empty() || base[0] != '/') return "is not an absolute path";
  std::error_code made;
  if (bMakeBase && bMake) std::filesystem::create_directories(base, made);
  struct stat info {};
  if (stat(base.c_str(), &info) != 0) {
    if (bMakeBase && !bMake && errno == ENOENT) return "";
    if (!bMakeBase && errno == ENOENT) return about(base, named, "does not exist");
    const std::string reason = made ? made.message() : std::strerror(errno);
    return about(base, named, (bMakeBase ? "cannot be made (" : "cannot be reached (") + reason + ")");
  }
  if (!S_ISDIR(info.st_mode)) return about(base, named, "is not a folder");
  return prepareLevels(named, base, levels, bMake);
}

// "" when every file the game keeps in `folder` (ending in "/") has a path the system takes,
// else why not, said of the place that names `named`.
std::string lengthProblem(const std::string& named, const std::string& folder) {
  const size_t longest = PATH_MAX - 1 - DataFolder::kLongestFileName;
  if (folder.size() <= longest) return "";
  return about(folder, named,
               "is too long a path for the game's files (" + std::to_string(folder.size()) + " bytes; at most " +
                   std::to_string(longest) + ")");
}

// Looks at one place (`named` is the folder its subject names, `base` the folder the game's
// folders go under) and adds it; true when it can be used.
bool tryPlace(DataFolder& result, const std::string& subject, const std::string& named, const std::string& base,
              std::string problem, bool bMake) {
  const std::vector<std::string> levels = levelsOf(result.bOverride);
  std::string folder;
  if (!base.empty() && base[0] == '/') {
    folder = base;
    for (const std::string& level : levels) folder += level;
    folder += "/";
  }
  if (problem.empty() && !folder.empty()) problem = lengthProblem(named, folder);
  if (problem.empty()) problem = prepare(named, base, levels, !result.bOverride, bMake);
  result.places.push_back({subject, folder.empty() ? "" : base, folder, problem});
  return problem.empty();
}

// $HOME, then the user database's home: each "/.local/share" under an existing home folder.
void tryHomes(DataFolder& result, bool bMake) {
  const std::optional<std::string> home = variable("HOME");
  std::string homeFolder = home ? withoutFinalSlash(*home) : "";
  const std::string problem = !home ? "is not set" : homeProblem(homeFolder);
  if (tryPlace(result, home && !home->empty() ? "HOME '" + *home + "'" : "HOME", homeFolder,
               shareFolderOf(homeFolder), problem, bMake))
    return;
  const DataFolder::Account account = accountLookup ? accountLookup() : systemAccount();
  if (!account.bKnown) {
    result.places.push_back({"the user database", "", "", "has no entry for user id " + std::to_string(geteuid())});
    return;
  }
  const std::string accountHome = withoutFinalSlash(account.home);
  if (home && accountHome == homeFolder) return;  // looked at already
  const std::string accountProblem = homeProblem(accountHome);
  tryPlace(result, "the home folder '" + account.home + "' of user '" + account.user + "' in the user database",
           accountHome, shareFolderOf(accountHome), accountProblem, bMake);
}

DataFolder look(bool bMake) {
  DataFolder result;
  if (const std::optional<std::string> override = variable(kOverride)) {
    result.bOverride = true;
    const std::string folder = withoutFinalSlash(*override);
    tryPlace(result, std::string(kOverride) + " '" + *override + "'", folder, folder, "", bMake);
    return result;
  }
  // An unset or empty XDG_DATA_HOME means ~/.local/share; only a value that is set is a place.
  const std::optional<std::string> dataHome = variable("XDG_DATA_HOME");
  const std::string dataHomeFolder = dataHome ? withoutFinalSlash(*dataHome) : "";
  if (!dataHomeFolder.empty() &&
      tryPlace(result, "XDG_DATA_HOME '" + *dataHome + "'", dataHomeFolder, dataHomeFolder, "", bMake))
    return result;
  tryHomes(result, bMake);
  return result;
}

// What the answer depends on.
using Key = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>, uid_t,
                       DataFolder::AccountLookup>;

Key currentKey() {
  return {variable(kOverride), variable("XDG_DATA_HOME"), variable("HOME"), geteuid(), accountLookup};
}

std::mutex keptMutex;
std::optional<Key> keptKey;
DataFolder kept;

}  // namespace dataFolder

DataFolder DataFolder::find() {
  using namespace dataFolder;
  std::lock_guard lock(keptMutex);
  const Key key = currentKey();
  if (keptKey == key && kept.found()) {
    std::string path = kept.base();
    for (const std::string& level : levelsOf(kept.bOverride)) makeFolderForUsers(path += level);
    return kept;
  }
  kept = look(true);
  keptKey = key;
  return kept;
}

DataFolder DataFolder::lookWithoutMaking() {
  std::lock_guard lock(dataFolder::keptMutex);
  return dataFolder::look(false);
}

std::string DataFolder::folder() const {
  if (found()) return places.back().folder;
  for (const Place& place : places)
    if (!place.folder.empty()) return place.folder;
  return std::string(dataFolder::kNowhere) + "/";
}

std::string DataFolder::base() const {
  if (found()) return places.back().base;
  for (const Place& place : places)
    if (!place.base.empty()) return place.base;
  return dataFolder::kNowhere;
}

std::string DataFolder::passedOverNote() const {
  if (!found() || places.size() < 2) return "";
  std::string note;
  for (size_t i = 0; i + 1 < places.size(); ++i) note += places[i].subject + " " + places[i].problem + "; ";
  return note + "the game keeps your files in '" + folder() + "' (" + places.back().subject + ").";
}

std::string DataFolder::whereLooked() const {
  std::string text;
  for (const Place& place : places)
    text += "  " + place.subject + (place.problem.empty() ? ": usable" : " " + place.problem) + "\n";
  return text;
}

std::vector<std::string> DataFolder::missingFolders() const {
  std::vector<std::string> missing;
  if (!found()) return missing;
  struct stat info {};
  for (std::filesystem::path path = dataFolder::withoutFinalSlash(folder());
       path.has_relative_path() && lstat(path.c_str(), &info) != 0 && errno == ENOENT; path = path.parent_path())
    missing.push_back(path.string());
  return missing;
}

void DataFolder::setUserDatabaseForTests(AccountLookup lookup) {
  std::lock_guard lock(dataFolder::keptMutex);
  dataFolder::accountLookup = lookup;
  dataFolder::keptKey.reset();
}

unsigned long long DataFolder::roomToSave(const std::string& folder, const std::vector<std::string>& files) {
  struct statvfs disk {};
  const unsigned long long block = statvfs(folder.c_str(), &disk) == 0 && disk.f_frsize > 0 ? disk.f_frsize : 4096;
  unsigned long long made = 0, peak = 0;  // the new files made so far, the most taken at once
  for (const std::string& name : files) {
    struct stat info {};
    const bool bThere = stat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const unsigned long long size = bThere ? static_cast<unsigned long long>(info.st_size) : kNewFileRoom;
    const unsigned long long written = (size + block - 1) / block * block + block;
    peak = std::max(peak, made + written);
    if (!bThere) made += written;  // an old file's blocks are free again once its new one is renamed over it
  }
  return peak;
}

namespace dataFolder {
// 0 when a file can be made in `folder` and given `room` bytes, else the system's error. The file
// has no name where the file system allows (O_TMPFILE); else it is named as a temporary of the
// game's, which a later start removes should it be left.
int tryToWrite(const std::string& folder, unsigned long long room) {
  std::string named;
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    named = folder + kGameShortNameText + ".room" + DiskFile::temporarySuffix();
    fd = open(named.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return errno;
  int error = room > 0 ? posix_fallocate(fd, 0, off_t(room)) : 0;
  if (error == EOPNOTSUPP || error == EINVAL) error = 0;  // nothing to try it with
  close(fd);
  if (!named.empty()) unlink(named.c_str());
  return error;
}
}  // namespace dataFolder

std::string DataFolder::cannotSaveNote(const std::string& folder, const std::vector<std::string>& files) {
  const int error = dataFolder::tryToWrite(folder, roomToSave(folder, files));
  if (error == 0) return "";
  const std::string reason = std::string(" (") + std::strerror(error) + ")";
  const std::string why = error == ENOSPC || error == EDQUOT ? "has no room left for this session's files" + reason
                                                             : "cannot be written" + reason;
  return "This session cannot be saved: the data folder '" + folder + "' " + why + ".";
}
