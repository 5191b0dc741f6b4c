/*
 * Keeps a list with one entry per file whose latest write failed, guarded by a single mutex.
 * Writers add, update or remove entries by path, while the reporting functions work on the copy
 * that outstanding makes, so the lock is not held during output. Telling of a failure also sets a
 * flag that exitStatus turns into a non-zero status.
 */
#include "engine/SaveFailures.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace {
std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

std::vector<SaveFailures::Failure>& failures() {
  static std::vector<SaveFailures::Failure> list;
  return list;
}

std::atomic<bool> bTold{false};

// The caller must hold the guard for as long as it uses the iterator, since another thread's
// change to the list could invalidate it.
std::vector<SaveFailures::Failure>::iterator find(const std::string& path) {
  return std::find_if(failures().begin(), failures().end(),
                      [&](const SaveFailures::Failure& failure) { return failure.path == path; });
}
}  // namespace

void SaveFailures::noteWritten(const std::string& path) {
  const std::lock_guard<std::mutex> lock(guard());
  const auto at = find(path);
  if (at != failures().end()) failures().erase(at);
}

// A repeated failure replaces the reason, so a file counts once and shows its latest cause.
void SaveFailures::noteFailed(const std::string& path, const std::string& reason) {
  const std::lock_guard<std::mutex> lock(guard());
  const auto at = find(path);
  if (at != failures().end())
    at->reason = reason;
  else
    failures().push_back({path, reason});
}

// The mutex is not recursive, so this must not be called with the guard held.
std::vector<SaveFailures::Failure> SaveFailures::outstanding() {
  const std::lock_guard<std::mutex> lock(guard());
  return failures();
}

std::string SaveFailures::describe(const Failure& failure) {
  return "'" + failure.path + "' could not be saved (" + failure.reason + "); what was there before is kept.";
}

std::string SaveFailures::summary() {
  const std::vector<Failure> list = outstanding();
  if (list.empty()) return "";
  std::vector<std::string> reasons;
  for (const Failure& failure : list)
    if (std::find(reasons.begin(), reasons.end(), failure.reason) == reasons.end()) reasons.push_back(failure.reason);
  std::string why;
  for (const std::string& reason : reasons) why += (why.empty() ? "" : "; ") + reason;
  // One failure is named by its path in quotes; two or more are given as a count, such as "3
  // files".
  const std::string what = list.size() == 1 ? "'" + list.front().path + "'" : std::to_string(list.size()) + " files";
  return what + " could not be written (" + why + ")";
}

size_t SaveFailures::tell(std::FILE* stream, const std::string& program) {
  const std::vector<Failure> list = outstanding();
  for (const Failure& failure : list) std::fprintf(stream, "%s: %s\n", program.c_str(), describe(failure).c_str());
  if (!list.empty()) {
    std::fflush(stream);
    // The flag stays set even if a later write of the file succeeds.
    bTold = true;
  }
  return list.size();
}

// An exit code that is already non-zero is kept: 3 stays 3, while 0 becomes 1 after a told
// failure.
int SaveFailures::exitStatus(int code) { return code == 0 && bTold ? 1 : code; }

void SaveFailures::clearForTests() {
  const std::lock_guard<std::mutex> lock(guard());
  failures().clear();
  bTold = false;
}
