#pragma once
// Kernel events and the wait on them, over a mutex and condition variable.
#include <memory>

#include "platform/win32/Win32Types.h"

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Security attributes are not supported (pass null); named events are not shared between processes.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);

// An event's state, shared by whoever sets the event later (a timer): setting a share stays safe
// after the handle is closed, and then wakes nobody. Null when the handle is not an event.
struct Win32EventState;
std::shared_ptr<Win32EventState> shareEvent(HANDLE event);
void setEvent(Win32EventState& state);
