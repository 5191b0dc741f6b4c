#include "platform/win32/CloseSaver.h"

#include <errno.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/win32/DisplayWait.h"
#include "platform/win32/StateLock.h"

namespace {
// Touched by the signal handler: lock-free atomics and a semaphore, none ever destroyed.
std::atomic<int64_t> signalSeconds{0};
std::atomic<bool> bSavedElsewhere{false};
std::atomic<CloseSaver::Save> saveAction{nullptr};
std::atomic<CloseSaver::End> endAction{nullptr};
sem_t woken;
static_assert(std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// How often the thread looks at the main thread's wait after a signal: a few wake-ups a second
// cost a starved processor nothing.
constexpr double kLookInterval = 0.05;
// The share of one processor below which the game's other threads count as idle over the grace:
// a present that draws keeps them (and the driver's threads) well above it, also on a machine
// loaded to many times its processors; a display that does not answer or a processor that runs
// the game a few milliseconds a second leaves them below it.
constexpr double kIdleShare = 0.05;

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double monotonicNow() { return seconds(CLOCK_MONOTONIC); }

// Processor time of every thread of the game but the saver's.
double othersProcessorSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID); }

// Whether the main thread's current wait on the display has lasted the grace since the signal
// while the game did next to nothing: it may never come back. A present that draws, however
// slowly, is waited for: the grace starts again after each span the game spent working.
class WaitJudge {
public:
  bool hasWaitedIdle(double waitBegan) {
    if (waitBegan == 0.0) {
      judgedWait = 0.0;
      return false;
    }
    const double now = monotonicNow();
    const double processor = othersProcessorSeconds();
    if (waitBegan != judgedWait) {
      restartAt(waitBegan, now, processor);
      return false;
    }
    if (now - spanBegan < CloseSaver::GRACE_SECONDS) return false;
    if ((processor - processorAtSpan) / (now - spanBegan) < kIdleShare) return true;
    restartAt(waitBegan, now, processor);
    return false;
  }

private:
  void restartAt(double waitBegan, double now, double processor) {
    judgedWait = waitBegan;
    spanBegan = now;
    processorAtSpan = processor;
  }

  double judgedWait = 0.0;  // the wait's beginning, 0 when none is judged
  double spanBegan = 0.0;
  double processorAtSpan = 0.0;
};

// The main thread has waited on the display, idle, for the grace since the signal: the state is
// taken there. True once the close is saved, by either thread.
bool saveIfTheMainThreadWaits(WaitJudge& judge) {
  if (!judge.hasWaitedIdle(DisplayWait::waitingSince())) return false;
  if (!StateLock::tryTake()) return false;  // back in game code: it takes the close itself
  const bool bSavedHere = saveAction.load()();
  if (bSavedHere) bSavedElsewhere.store(true);
  StateLock::letGo();
  return true;
}

void saveWhenTheMainThreadCannot() {
  while (sem_wait(&woken) != 0) {
  }
  WaitJudge judge;
  while (!saveIfTheMainThreadWaits(judge)) std::this_thread::sleep_for(std::chrono::duration<double>(kLookInterval));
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
  if (saveAction.load()) sem_post(&woken);
  errno = savedErrno;
}

int64_t CloseSaver::signalTime() { return signalSeconds.load(); }

bool CloseSaver::isSavedElsewhere() { return bSavedElsewhere.load(); }

void CloseSaver::endInstead() {
  endAction.load()();
  std::abort();  // an end that returned
}
