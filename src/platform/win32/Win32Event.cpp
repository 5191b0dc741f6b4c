#include "platform/win32/Win32Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {
// Live events: a timer that fires after its event was closed finds it gone instead of touching freed memory.
std::mutex liveEventsMutex;
std::set<Win32Handle*> liveEvents;

struct Win32Event : Win32Handle {
  Win32Event() {
    std::lock_guard lock(liveEventsMutex);
    liveEvents.insert(this);
  }
  ~Win32Event() override {
    std::lock_guard lock(liveEventsMutex);
    liveEvents.erase(this);
  }
  std::mutex mutex;
  std::condition_variable signalled;
  bool bSignalled = false;
  bool bManualReset = false;
};

Win32Event* asEvent(HANDLE handle) { return dynamic_cast<Win32Event*>(handle); }
}  // namespace

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
  auto* event = new Win32Event;
  event->bManualReset = manualReset != FALSE;
  event->bSignalled = initialState != FALSE;
  return event;
}

BOOL SetEvent(HANDLE handle) {
  std::lock_guard live(liveEventsMutex);
  if (!liveEvents.count(handle)) return FALSE;
  Win32Event* event = asEvent(handle);
  if (!event) return FALSE;
  {
    std::lock_guard lock(event->mutex);
    event->bSignalled = true;
  }
  event->signalled.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  Win32Event* event = asEvent(handle);
  if (!event) return FALSE;
  std::lock_guard lock(event->mutex);
  event->bSignalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Win32Event* event = asEvent(handle);
  if (!event) return WAIT_FAILED;
  std::unique_lock lock(event->mutex);
  auto isSet = [event] { return event->bSignalled; };
  if (milliseconds == INFINITE)
    event->signalled.wait(lock, isSet);
  else if (!event->signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
    return WAIT_TIMEOUT;
  if (!event->bManualReset) event->bSignalled = false;
  return WAIT_OBJECT_0;
}
