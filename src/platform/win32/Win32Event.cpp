/*
 * Events are a flag under a mutex: setting one raises the flag and wakes the waiters, and a wait
 * sleeps until the flag is up. An event without manual reset is lowered by the wait that sees it,
 * so one set lets one wait through. A handle that is not an event makes each call fail.
 */
#include "platform/win32/Win32Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct Win32EventState {
  std::mutex mutex;
  std::condition_variable signalled;
  bool bSignalled = false;
  bool bManualReset = false;
};

namespace {
// The handle owns one share of the state; a timer that still holds another outlives the handle safely.
struct Win32Event : Win32Handle {
  std::shared_ptr<Win32EventState> state = std::make_shared<Win32EventState>();
};

// The pointer is borrowed: the handle must stay open while the caller uses it.
Win32EventState* stateOf(HANDLE handle) {
  auto* event = dynamic_cast<Win32Event*>(handle);
  return event ? event->state.get() : nullptr;
}
}  // namespace

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
  auto* event = new Win32Event;
  event->state->bManualReset = manualReset != FALSE;
  event->state->bSignalled = initialState != FALSE;
  return event;
}

std::shared_ptr<Win32EventState> shareEvent(HANDLE handle) {
  auto* event = dynamic_cast<Win32Event*>(handle);
  return event ? event->state : nullptr;
}

void setEvent(Win32EventState& state) {
  {
    std::lock_guard lock(state.mutex);
    state.bSignalled = true;
  }
  // Every waiter wakes, but with automatic reset the first to retake the mutex lowers the flag and
  // the others sleep on.
  state.signalled.notify_all();
}

BOOL SetEvent(HANDLE handle) {
  Win32EventState* state = stateOf(handle);
  if (!state) return FALSE;
  setEvent(*state);
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  Win32EventState* state = stateOf(handle);
  if (!state) return FALSE;
  std::lock_guard lock(state->mutex);
  state->bSignalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Win32EventState* state = stateOf(handle);
  if (!state) return WAIT_FAILED;
  std::unique_lock lock(state->mutex);
  auto isSet = [state] { return state->bSignalled; };
  // INFINITE needs its own branch: as a number it would time out after about 49.7 days.
  if (milliseconds == INFINITE)
    state->signalled.wait(lock, isSet);
  else if (!state->signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
    return WAIT_TIMEOUT;
  if (!state->bManualReset) state->bSignalled = false;
  return WAIT_OBJECT_0;
}
