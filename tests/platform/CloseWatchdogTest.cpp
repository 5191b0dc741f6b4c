#include "platform/win32/CloseWatchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/StandardErrorHold.h"
#include "platform/win32/Win32Window.h"

// Each child's close is judged by what became of it, never by how long it took: on a starved
// machine any span of time may pass between two steps. A child the watch leaves alone ends by
// itself after its steps; one it must end would otherwise wait two minutes.
namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void noteClose(int) {}

void watchTheCloseSignal() {
  struct sigaction action {};
  action.sa_handler = CloseWatchdog::watch(noteClose);
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}

void spinFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
  }
}

// What the main thread does after its close signal.
void waitsOnSomethingThatNeverComes() { std::this_thread::sleep_for(120s); }
void waitsAWhile() { std::this_thread::sleep_for(3s); }
void savesLateThenWaitsForEver() {
  std::this_thread::sleep_for(2s);
  CloseWatchdog::setSaveOutstanding(false);
  waitsOnSomethingThatNeverComes();
}
void savesSlowlyWithPauses() {
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(500ms);
    spinFor(20ms);
  }
}
void waitsOnAWorkingThread() { std::thread([] { spinFor(500ms); }).join(); }
// A vfork's parent waits uninterruptibly (state D), as a write to a frozen or slow disk does.
void waitsUninterruptibly() {
  const pid_t child = vfork();
  if (child == 0) {
    const timespec pause{3, 0};
    syscall(SYS_nanosleep, &pause, nullptr);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}
void isInstalledAgainAndWaits() {
  watchTheCloseSignal();
  waitsAWhile();
}
void holdsStandardErrorAndWaitsForEver() {
  static StandardErrorHold hold;
  if (!hold.hold()) _exit(2);
  waitsOnSomethingThatNeverComes();
}

const int kLeftByItself = 3;
}  // namespace

// A close signal starts the watch: once the close's save is on disk, the process ends by that
// signal when its main thread does nothing for the idle bound, saying so on the standard error
// it had before anything held it back. It lives while it saves, waits a while on another thread
// that works, or waits for the disk, and whatever it does before its save. A new installation
// forgets a signal told before it.
TEST(CloseWatchdogTest, EndsAStuckCloseOnlyAndByTheCloseSignal) {
  const std::string stuck = "not closed [0-9]+ s after the close signal \\(stuck\\)";
  const struct Case {
    const char* what;
    double idleSeconds;
    bool bSaveOutstanding;
    void (*afterTheSignal)();
    std::function<bool(int)> ends;
    std::string says;
  } cases[] = {
      {"stuck", 1.0, false, waitsOnSomethingThatNeverComes, ::testing::KilledBySignal(SIGTERM), stuck},
      {"stuck before its save", 0.5, true, waitsAWhile, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"stuck after a late save", 0.5, true, savesLateThenWaitsForEver, ::testing::KilledBySignal(SIGTERM), stuck},
      {"stuck while standard error is held", 1.0, false, holdsStandardErrorAndWaitsForEver,
       ::testing::KilledBySignal(SIGTERM), stuck},
      {"saving", 2.0, false, savesSlowlyWithPauses, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"waiting on a working thread", 1.0, false, waitsOnAWorkingThread, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"waiting for the disk", 0.5, false, waitsUninterruptibly, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"installed again", 0.5, false, isInstalledAgainAndWaits, ::testing::ExitedWithCode(kLeftByItself), ""},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          CloseWatchdog::setBoundsForTests(c.idleSeconds, 600.0);
          watchTheCloseSignal();
          CloseWatchdog::setSaveOutstanding(c.bSaveOutstanding);
          raise(SIGTERM);
          c.afterTheSignal();
          _exit(kLeftByItself);
        },
        c.ends, c.says)
        << c.what;
  }
}

// The game's close signals are the ones watched.
TEST(CloseWatchdogTest, WatchesTheGamesCloseSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          CloseWatchdog::setBoundsForTests(0.5, 600.0);
          installCloseRequestSignals();
          raise(signal);
          waitsOnSomethingThatNeverComes();
          _exit(kLeftByItself);
        },
        ::testing::KilledBySignal(signal), "after the close signal \\(stuck\\)")
        << signal;
  }
}
