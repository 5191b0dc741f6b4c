#pragma once
// Handle and message types of the Win32-shaped layer.
#include <cstdint>

using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Every kernel-style handle (events, snapshots) derives from this; CloseHandle deletes it.
struct Win32Handle {
  virtual ~Win32Handle() = default;
};
using HANDLE = Win32Handle*;
BOOL CloseHandle(HANDLE handle);

struct Win32Window;
using HWND = Win32Window*;
using HINSTANCE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
