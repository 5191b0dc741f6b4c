#pragma once
// Process snapshot over /proc, and asking a process to close.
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
