#pragma once
// Process snapshot over /proc, and asking a process to close.
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
inline const HANDLE INVALID_HANDLE_VALUE = nullptr;

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  uintptr_t th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  int32_t pcPriClassBase;
  DWORD dwFlags;
  char szExeFile[260];  // file name of the executable, truncated to fit
};

// Every process visible in /proc at the time of the call; INVALID_HANDLE_VALUE when /proc is unreadable.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);

DWORD GetCurrentProcessId();
// Sends the close request signal (SIGTERM) that a running copy's message loop turns into WM_CLOSE.
BOOL requestProcessClose(DWORD processId);

// What a start with -U3stop did, for standard error, and the exit code it ends with.
constexpr int STOP_SAVED = 0;         // the running copy was asked to close, and told of its save
constexpr int STOP_NONE_RUNNING = 1;  // no copy holds the lock
constexpr int STOP_FAILED = 2;        // no data folder to look in, or the copy could not be asked or named
constexpr int STOP_NOT_SAVED = 3;     // the copy was asked, and told of no save (it failed, or ended or waits without one)
// How long -U3stop waits for the copy's end (a close saves within 2 s).
constexpr int STOP_WAIT_SECONDS = 6;
struct StopReport {
  int exitCode;
  std::string message;
};
// Asks the copy of the game that holds the first held of the lock files at lockPaths (looked at in
// turn, each only read) to close, and waits up to STOP_WAIT_SECONDS until its process has ended,
// saying what it saw: whether the process ended or is still closing, and what the copy's close
// told it (saved, or not saved and the copy's reason; CloseVerdict). A copy that runs in another
// pid namespace, or whose process cannot be named, is not asked: its id here is not known. No
// lockPaths means there is no data folder; whereLooked lists where it was looked for.
StopReport stopRunningCopy(const std::vector<std::string>& lockPaths, const std::string& whereLooked);

// Tests: QZ5_TEST_STOP_AT names a step of the program ("window", "engine", ...; "asking" in
// -U3stop, once it has named the copy to ask). The first time the program reaches that step it
// stops itself (SIGSTOP), so that a test can act at that very moment and then continue it
// (SIGCONT). Without the variable nothing happens. Only builds with the
// tests (QZ5_WITH_TEST_SWITCHES) read it: in the shipped game both calls do nothing.
#ifdef QZ5_WITH_TEST_SWITCHES
constexpr const char* TEST_STOP_VARIABLE = "QZ5_TEST_STOP_AT";
#endif
// Tests: QZ5_TEST_FORK_AT names a step the same way; there the program forks a child that keeps
// all the program has open, as a library's child does between its fork and its exec, and sleeps
// for a minute. stopAtTestStep does both.
#ifdef QZ5_WITH_TEST_SWITCHES
constexpr const char* TEST_FORK_VARIABLE = "QZ5_TEST_FORK_AT";
#endif
// True while the variable is set and the process has not stopped for it yet.
bool isTestStopPending();
void stopAtTestStep(const std::string& step);

// Tests: QZ5_TEST_MAX_FPS caps the frames per second where the settings are applied (after the
// loading), as a lower frame-rate option would, so that tests can run several copies on few
// processor cores. Returns the shortest frame period it allows in seconds: 0 without the
// variable (or with a value under 1), and always 0 in the shipped game.
#ifdef QZ5_WITH_TEST_SWITCHES
constexpr const char* TEST_MAX_FPS_VARIABLE = "QZ5_TEST_MAX_FPS";
#endif
double testMinimumFramePeriod();
