#include "platform/lifetime/CloseSaver.h"

#include <errno.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/lifetime/StateLock.h"
#include "platform/lifetime/ThreadSchedule.h"

namespace {
// Touched by the signal handler: lock-free atomics and a semaphore, none ever destroyed.
std::atomic<int64_t> signalSeconds{0};
std::atomic<bool> bSavedElsewhere{false};
std::atomic<double> displayWaitBegan{0.0};
std::atomic<CloseSaver::Save> saveAction{nullptr};
std::atomic<CloseSaver::End> endAction{nullptr};
sem_t woken;
static_assert(std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// How often the thread looks at the main thread's wait after a signal: a few wake-ups a second
// cost a starved processor nothing.
constexpr double kLookInterval = 0.05;
// The share of one processor under which the game counts as starved over STARVED_GRACE_SECONDS: a
// present that draws on a machine loaded to many times its processors gets far more.
constexpr double kStarvedShare = 0.05;

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double monotonicNow() { return seconds(CLOCK_MONOTONIC); }

// Processor time of every thread of the game but the saver's.
double othersProcessorSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID); }

// A span of looks at one wait of the main thread.
struct LookSpan {
  double began = 0.0;
  double processorAtStart = 0.0;
  int looks = 0;
  int runnableLooks = 0;  // looks that found a thread of the game (but the saver's) runnable

  void restart(double now, double processor) { *this = LookSpan{now, processor, 0, 0}; }
};

// Tells from looks at the main thread's current wait on the display whether it may never come
// back, so that the close must be saved in its place: the game waited on something outside it
// for the grace (no thread of it runnable at most looks: a display, compositor or GL driver that
// does not answer), or it got next to no processor for STARVED_GRACE_SECONDS. A present that
// draws on a loaded machine keeps threads runnable and gets its share: it is waited for.
class WaitJudge {
public:
  bool isStuck(double waitBegan) {
    if (waitBegan == 0.0) {
      judgedWait = 0.0;
      return false;
    }
    const double now = monotonicNow();
    const double processor = othersProcessorSeconds();
    if (waitBegan != judgedWait) {
      judgedWait = waitBegan;
      waiting.restart(now, processor);
      starved.restart(now, processor);
      return false;
    }
    ++waiting.looks;
    if (ThreadSchedule::othersRunnable(gettid()) != 0) ++waiting.runnableLooks;  // unknown counts as runnable
    return hasWaitedOutside(now, processor) || hasStarved(now, processor);
  }

private:
  bool hasWaitedOutside(double now, double processor) {
    if (now - waiting.began < CloseSaver::GRACE_SECONDS) return false;
    if (waiting.runnableLooks * 4 <= waiting.looks) return true;
    waiting.restart(now, processor);
    return false;
  }

  bool hasStarved(double now, double processor) {
    const double span = now - starved.began;
    if (span < CloseSaver::STARVED_GRACE_SECONDS) return false;
    if (processor - starved.processorAtStart < kStarvedShare * span) return true;
    starved.restart(now, processor);
    return false;
  }

  double judgedWait = 0.0;  // the wait's beginning, 0 when none is judged
  LookSpan waiting;
  LookSpan starved;
};

// The main thread's wait on the display may never end: the state is taken there. True once the
// close is saved, by either thread.
bool saveIfTheMainThreadWaits(WaitJudge& judge) {
  if (!judge.isStuck(displayWaitBegan.load())) return false;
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
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t none = 0;
  signalSeconds.compare_exchange_strong(none, int64_t(now.tv_sec));
  if (saveAction.load()) sem_post(&woken);
  errno = savedErrno;
}

int64_t CloseSaver::signalTime() { return signalSeconds.load(); }

void CloseSaver::noteDisplayWait(double since) { displayWaitBegan.store(since); }

double CloseSaver::displayWaitSince() { return displayWaitBegan.load(); }

bool CloseSaver::isSavedElsewhere() { return bSavedElsewhere.load(); }

void CloseSaver::endInstead() {
  endAction.load()();
  std::abort();  // an end that returned
}
