#include "platform/win32/Win32Timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/win32/Win32Event.h"

namespace {
using Clock = std::chrono::steady_clock;

// One thread serves every pending one-shot timer, earliest deadline first. A timer holds a share of
// its event's state, so it never touches freed memory; a withdrawn timer is never fired, and
// withdrawing waits for a firing in progress.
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

  MMRESULT add(UINT delay, std::shared_ptr<Win32EventState> event) {
    std::lock_guard lock(mutex);
    if (!thread.joinable()) thread = std::thread([this] { run(); });
    MMRESULT id = ++lastId == 0 ? ++lastId : lastId;
    pending.emplace(now() + std::chrono::milliseconds(delay), Timer{id, std::move(event)});
    wake.notify_all();
    return id;
  }

  bool withdraw(MMRESULT id) {
    std::lock_guard lock(mutex);
    auto found = std::find_if(pending.begin(), pending.end(), [id](const auto& entry) { return entry.second.id == id; });
    if (found == pending.end()) return false;
    pending.erase(found);
    return true;
  }

  // Tests: the timers' clock stands still, moves by `advance` only, or runs again.
  void hold() {
    std::lock_guard lock(mutex);
    if (!held) held = Clock::now();
  }
  void advance(UINT milliseconds) {
    {
      std::lock_guard lock(mutex);
      if (held) *held += std::chrono::milliseconds(milliseconds);
    }
    wake.notify_all();
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      held.reset();
    }
    wake.notify_all();
  }

private:
  struct Timer {
    MMRESULT id;
    std::shared_ptr<Win32EventState> event;
  };

  void run() {
    std::unique_lock lock(mutex);
    while (!bStop) {
      if (pending.empty()) {
        wake.wait(lock);
        continue;
      }
      auto first = pending.begin();
      // A copy: the wait lets go of the lock, and a withdrawal may free the entry meanwhile.
      const Clock::time_point deadline = first->first;
      if (now() < deadline) {
        if (held)
          wake.wait(lock);
        else
          wake.wait_until(lock, deadline);
        continue;
      }
      std::shared_ptr<Win32EventState> event = std::move(first->second.event);
      pending.erase(first);
      setEvent(*event);
    }
  }

  // Under the lock.
  Clock::time_point now() const { return held ? *held : Clock::now(); }

  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Clock::time_point> held;
  std::multimap<Clock::time_point, Timer> pending;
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

void timeHoldForTests() { timerThread().hold(); }
void timeAdvanceForTests(UINT milliseconds) { timerThread().advance(milliseconds); }
void timeReleaseForTests() { timerThread().release(); }

MMRESULT timeSetEvent(UINT delay, UINT, HANDLE event, uintptr_t, UINT flags) {
  if (flags != (TIME_ONESHOT | TIME_CALLBACK_EVENT_SET)) return 0;
  std::shared_ptr<Win32EventState> state = shareEvent(event);
  if (!state) return 0;
  return timerThread().add(delay, std::move(state));
}

MMRESULT timeKillEvent(MMRESULT id) {
  return id != 0 && timerThread().withdraw(id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
