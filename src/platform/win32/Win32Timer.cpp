#include "platform/win32/Win32Timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/Win32Event.h"

namespace {
using Clock = std::chrono::steady_clock;

// One thread serves every pending one-shot timer, earliest deadline first.
class TimerThread {
public:
  ~TimerThread() {
    {
      std::lock_guard lock(mutex);
      bStop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  MMRESULT add(UINT delay, HANDLE event) {
    std::lock_guard lock(mutex);
    if (!thread.joinable()) thread = std::thread([this] { run(); });
    MMRESULT id = ++lastId == 0 ? ++lastId : lastId;
    pending.emplace(Clock::now() + std::chrono::milliseconds(delay), event);
    wake.notify_all();
    return id;
  }

private:
  void run() {
    std::unique_lock lock(mutex);
    while (!bStop) {
      if (pending.empty()) {
        wake.wait(lock);
        continue;
      }
      auto first = pending.begin();
      if (Clock::now() < first->first) {
        wake.wait_until(lock, first->first);
        continue;
      }
      HANDLE event = first->second;
      pending.erase(first);
      SetEvent(event);
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::multimap<Clock::time_point, HANDLE> pending;
  std::thread thread;
  MMRESULT lastId = 0;
  bool bStop = false;
};

TimerThread& timerThread() {
  static TimerThread instance;
  return instance;
}

std::atomic<int> periodRequests{0};
}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period == 0) return TIMERR_NOCANDO;
  ++periodRequests;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period == 0 || periodRequests <= 0) return TIMERR_NOCANDO;
  --periodRequests;
  return TIMERR_NOERROR;
}

int timePeriodRequestsForTests() { return periodRequests; }

MMRESULT timeSetEvent(UINT delay, UINT, HANDLE event, uintptr_t, UINT flags) {
  if (flags != (TIME_ONESHOT | TIME_CALLBACK_EVENT_SET) || !event) return 0;
  return timerThread().add(delay, event);
}
