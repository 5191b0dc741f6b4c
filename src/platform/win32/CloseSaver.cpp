#include "platform/win32/CloseSaver.h"

#include <errno.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/win32/DisplayWait.h"
#include "platform/win32/StateLock.h"

namespace {
// Touched by the signal handler: lock-free atomics and a semaphore, none ever destroyed.
std::atomic<int64_t> signalSeconds{0};
std::atomic<double> signalMonotonic{0.0};
std::atomic<bool> bSavedElsewhere{false};
std::atomic<CloseSaver::Save> saveAction{nullptr};
std::atomic<CloseSaver::End> endAction{nullptr};
sem_t woken;
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// How often the thread looks at the main thread's wait after a signal: a few wake-ups a second
// cost a starved processor nothing.
constexpr double kLookInterval = 0.05;

double monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The main thread has waited on the display for the grace since the signal: it may never come
// back, so the state is taken there. True once the close is saved, by either thread.
bool saveIfTheMainThreadWaits() {
  const double since = DisplayWait::waitingSince();
  if (since == 0.0 || monotonicNow() - std::max(since, signalMonotonic.load()) < CloseSaver::GRACE_SECONDS)
    return false;
  if (!StateLock::tryTake()) return false;  // back in game code: it takes the close itself
  const bool bSavedHere = saveAction.load()();
  if (bSavedHere) bSavedElsewhere.store(true);
  StateLock::letGo();
  return true;
}

void saveWhenTheMainThreadCannot() {
  while (sem_wait(&woken) != 0) {
  }
  while (!saveIfTheMainThreadWaits()) std::this_thread::sleep_for(std::chrono::duration<double>(kLookInterval));
}
}  // namespace

void CloseSaver::install(Save save, End end) {
  if (!save || !end) std::abort();  // wiring that is missing is a defect, never a silent close without a save
  sem_init(&woken, 0, 0);
  endAction.store(end);
  saveAction.store(save);
  StateLock::take();
  std::thread(saveWhenTheMainThreadCannot).detach();
}

void CloseSaver::onCloseSignal() {
  const int savedErrno = errno;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t none = 0;
  signalSeconds.compare_exchange_strong(none, int64_t(now.tv_sec));
  clock_gettime(CLOCK_MONOTONIC, &now);
  double noMoment = 0.0;
  signalMonotonic.compare_exchange_strong(noMoment, double(now.tv_sec) + double(now.tv_nsec) / 1e9);
  if (saveAction.load()) sem_post(&woken);
  errno = savedErrno;
}

int64_t CloseSaver::signalTime() { return signalSeconds.load(); }

bool CloseSaver::isSavedElsewhere() { return bSavedElsewhere.load(); }

void CloseSaver::endInstead() {
  endAction.load()();
  std::abort();  // an end that returned
}
