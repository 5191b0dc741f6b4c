/*
 * Lists the system's processes from /proc and brings a running copy of the program to a close. A
 * snapshot is filled in one pass and then read entry by entry through its handle. Stopping a copy
 * goes from the lock files to a process id, asks that process to close, polls it until it ends or
 * the time is up, and turns its last verdict into a message and an exit code. The test steps at
 * the end can fork or halt the process at a named point, and do nothing in a build without the
 * test switches.
 */
#include "platform/win32/Win32Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/lifetime/CloseVerdict.h"
#include "platform/lifetime/InstanceLock.h"
#include "platform/lifetime/RunningCopy.h"
#include "platform/win32/Win32Time.h"

namespace {
#ifdef QZ5_WITH_TEST_SWITCHES
bool bStoppedForTest = false;
#endif

struct ProcessInfo {
  DWORD pid = 0;
  DWORD parentPid = 0;
  DWORD threads = 0;
  std::string exeName;
};

// The read position belongs to the snapshot, so two walks over one handle disturb each other.
struct Snapshot : Win32Handle {
  std::vector<ProcessInfo> processes;
  size_t next = 0;
};

// Executable file name: the target of /proc/<pid>/exe, else the short name from stat.
std::string executableName(const std::filesystem::path& dir, const std::string& statName) {
  // The link cannot be read for a kernel thread or, without the rights, for another user's
  // process; the error code keeps that from throwing.
  std::error_code error;
  std::string target = std::filesystem::read_symlink(dir / "exe", error).string();
  if (error || target.empty()) return statName;
  // Linux adds this to the link's target once the running file was removed or replaced: "/opt/game
  // (deleted)" must still give "game".
  const std::string deleted = " (deleted)";
  if (target.size() > deleted.size() && target.ends_with(deleted))
    target.resize(target.size() - deleted.size());
  return std::filesystem::path(target).filename().string();
}

// /proc/<pid>/stat: "pid (comm) state ppid ... num_threads(20th field) ..."; comm may hold spaces.
bool readStat(const std::filesystem::path& dir, ProcessInfo& info, std::string& statName) {
  std::ifstream in(dir / "stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name may hold brackets too, so it runs from the first "(" to the last ")": "12 (a) b) S 1"
  // gives "a) b".
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  statName = line.substr(open + 1, close - open - 1);
  std::vector<std::string> fields;
  // Skips the bracket and the space after it, so fields[0] is the state, the line's third field.
  size_t pos = close + 2;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  // Index n holds field n + 3: the parent is field 4 at index 1, the thread count field 20 at
  // index 17, so 18 entries are needed.
  if (fields.size() < 18) return false;
  info.parentPid = DWORD(std::strtoul(fields[1].c_str(), nullptr, 10));
  info.threads = DWORD(std::strtoul(fields[17].c_str(), nullptr, 10));
  return true;
}

void fillEntry(const ProcessInfo& info, PROCESSENTRY32* entry) {
  // The size is the caller's own and has to outlast the clearing. The cleared last byte also ends
  // a name that strncpy cuts short.
  DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(*entry));
  entry->dwSize = size;
  entry->th32ProcessID = info.pid;
  entry->th32ParentProcessID = info.parentPid;
  entry->cntThreads = info.threads;
  std::strncpy(entry->szExeFile, info.exeName.c_str(), sizeof(entry->szExeFile) - 1);
}

BOOL nextEntry(HANDLE handle, PROCESSENTRY32* entry) {
  auto* snapshot = dynamic_cast<Snapshot*>(handle);
  // At the end of the list the caller's entry is left as it was.
  if (!snapshot || !entry || snapshot->next >= snapshot->processes.size()) return FALSE;
  fillEntry(snapshot->processes[snapshot->next++], entry);
  return TRUE;
}
}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & TH32CS_SNAPPROCESS)) return INVALID_HANDLE_VALUE;
  std::error_code error;
  std::filesystem::directory_iterator it("/proc", error);
  if (error) return INVALID_HANDLE_VALUE;
  auto* snapshot = new Snapshot;
  for (const auto& dirEntry : it) {
    const std::string name = dirEntry.path().filename().string();
    // Only names made of digits are processes; "self" or "meminfo" are passed over.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessInfo info;
    info.pid = DWORD(std::strtoul(name.c_str(), nullptr, 10));
    std::string statName;
    if (!readStat(dirEntry.path(), info, statName)) continue;  // the process ended meanwhile
    info.exeName = executableName(dirEntry.path(), statName);
    snapshot->processes.push_back(std::move(info));
  }
  return snapshot;
}

BOOL Process32First(HANDLE handle, PROCESSENTRY32* entry) {
  // Rewinds, so a snapshot can be walked again. A wrong handle falls through to nextEntry, which
  // refuses it.
  if (auto* snapshot = dynamic_cast<Snapshot*>(handle)) snapshot->next = 0;
  return nextEntry(handle, entry);
}

BOOL Process32Next(HANDLE handle, PROCESSENTRY32* entry) { return nextEntry(handle, entry); }

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

BOOL requestProcessClose(DWORD processId) {
  // Process id 0 is refused because kill would signal the caller's whole process group.
  return processId != 0 && kill(pid_t(processId), SIGTERM) == 0 ? TRUE : FALSE;
}

namespace {
// What the copy asked to close did within STOP_WAIT_SECONDS: whether its process ended, and what
// its close said.
struct Closing {
  bool bEnded = false;
  CloseVerdict::Told told;
};

Closing awaitClose(const RunningCopy& copy) {
  // A steady clock, so that setting the system time neither shortens nor lengthens the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(STOP_WAIT_SECONDS);
  for (;;) {
    // Its verdict is read again once it has ended: it may have told it since the last look.
    if (!copy.lives()) return {true, copy.verdict()};
    const CloseVerdict::Told told = copy.verdict();
    // A verdict alone does not end the wait: a copy that has saved still gets the remaining time
    // to end.
    if (std::chrono::steady_clock::now() >= deadline) return {false, told};
    Sleep(50);
  }
}

// The first lock file at lockPaths whose holder can be named, and its holder; else the first that
// someone holds, else the last one looked at.
std::pair<std::string, InstanceLock::Holder> firstHeld(const std::vector<std::string>& lockPaths) {
  // With holders nobody, unknown, process the third is returned; with unknown, nobody the first.
  // An empty list would give an empty path and NOBODY, which the caller rules out beforehand.
  std::pair<std::string, InstanceLock::Holder> found, unnamed;
  for (const std::string& path : lockPaths) {
    found = {path, InstanceLock::findHolder(path)};
    if (found.second.kind == InstanceLock::Holder::PROCESS) return found;
    if (found.second.kind == InstanceLock::Holder::UNKNOWN && unnamed.first.empty()) unnamed = found;
  }
  return unnamed.first.empty() ? found : unnamed;
}

// What the copy did, in the words -U3stop ends with, and its exit code.
StopReport reportOf(const Closing& closing, const std::string& asked) {
  using Kind = CloseVerdict::Kind;
  const Kind kind = closing.told.kind;
  const std::string& why = closing.told.why;
  // The exit code tells whether the copy saved, not whether it ended: saved but still closing is
  // STOP_SAVED, while ended without a verdict is STOP_NOT_SAVED.
  if (closing.bEnded) {
    if (kind == Kind::SAVED) return {STOP_SAVED, asked + "It saved and closed."};
    if (kind == Kind::NOT_SAVED) return {STOP_NOT_SAVED, asked + "It closed without saving: " + why + "."};
    return {STOP_NOT_SAVED, asked + "It closed."};
  }
  if (kind == Kind::SAVED) return {STOP_SAVED, asked + "It saved and is still closing."};
  if (kind == Kind::NOT_SAVED) return {STOP_NOT_SAVED, asked + "It could not save and is still closing: " + why + "."};
  return {STOP_NOT_SAVED, asked + "It has not saved within " + std::to_string(STOP_WAIT_SECONDS) +
                              " s (its display or disk may not answer)."};
}
}  // namespace

StopReport stopRunningCopy(const std::vector<std::string>& lockPaths, const std::string& whereLooked) {
  if (lockPaths.empty()) {
    // The list's trailing line breaks are dropped so that the message does not end in empty lines.
    std::string looked = whereLooked;
    while (!looked.empty() && looked.back() == '\n') looked.pop_back();
    return {STOP_FAILED, "no folder for your files, so no running copy can be looked for. Looked at:\n" + looked};
  }
  const auto [lockPath, holder] = firstHeld(lockPaths);
  if (holder.kind == InstanceLock::Holder::NOBODY) return {STOP_NONE_RUNNING, "no running copy found."};
  if (holder.kind == InstanceLock::Holder::UNKNOWN)
    return {STOP_FAILED, "cannot tell which process to ask to close: " + holder.why + "."};
  const std::string copyName = "the running copy (pid " + std::to_string(holder.pid) + ")";
  const RunningCopy copy(holder.pid);
  stopAtTestStep("asking");  // tests: the copy is named and not asked yet
  // A copy that ended since it was named is gone: the wait tells what it left.
  if (!copy.askToClose() && errno != ESRCH)
    return {STOP_FAILED, "could not ask " + copyName + " to close (" + std::strerror(errno) + ")."};
  return reportOf(awaitClose(copy), "asked " + copyName + " to close. ");
}

#ifdef QZ5_WITH_TEST_SWITCHES
bool isTestStopPending() {
  const char* step = std::getenv(TEST_STOP_VARIABLE);
  // An empty variable counts as unset. The answer stays true until the named step is reached, and
  // false from then on.
  return !bStoppedForTest && step && *step;
}

namespace {
bool bForkedForTest = false;

// A child that holds what the program holds, as long as a test may look; it runs no code of the
// program's.
void forkAtTestStep(const std::string& step) {
  const char* named = std::getenv(TEST_FORK_VARIABLE);
  if (bForkedForTest || !named || step != named) return;
  // Set before the fork, so neither process forks again when the step comes round once more.
  bForkedForTest = true;
  // The parent goes on here, and so does the program when the fork failed.
  if (fork() != 0) return;
  const timespec minute{60, 0};
  nanosleep(&minute, nullptr);
  // Leaves without exit handlers or flushing the output buffers copied from the parent, which
  // would otherwise be written twice.
  _exit(0);
}
}  // namespace

void stopAtTestStep(const std::string& step) {
  // The fork comes first, so a step named in both variables leaves a running child beside the
  // stopped parent.
  forkAtTestStep(step);
  // The pending check must come first: it rules out a null from getenv, which a string cannot be
  // compared with.
  if (!isTestStopPending() || step != std::getenv(TEST_STOP_VARIABLE)) return;
  // Set before the signal, since execution resumes below it after a SIGCONT and the next pass must
  // not stop again.
  bStoppedForTest = true;
  std::fprintf(stderr, "Stopped at step '%s' (%s).\n", step.c_str(), TEST_STOP_VARIABLE);
  raise(SIGSTOP);
}

double testMinimumFramePeriod() {
  const char* text = std::getenv(TEST_MAX_FPS_VARIABLE);
  const double fps = text ? std::atof(text) : 0.0;
  // "50" gives 0.02 s. Missing text, text that is no number and rates below 1 give 0, which also
  // avoids dividing by zero.
  return fps >= 1.0 ? 1.0 / fps : 0.0;
}
#else
bool isTestStopPending() { return false; }
void stopAtTestStep(const std::string&) {}
double testMinimumFramePeriod() { return 0.0; }
#endif
