#include "platform/win32/CloseWatchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/Win32Window.h"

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
void waitsOnSomethingThatNeverComes() { std::this_thread::sleep_for(30s); }
void savesSlowlyWithPauses() {
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(500ms);
    spinFor(20ms);
  }
}
void spinsForEver() { spinFor(30s); }
void waitsOnAWorkingThread() { std::thread([] { spinFor(1500ms); }).join(); }
void isInstalledAgainAndWaits() {
  watchTheCloseSignal();
  std::this_thread::sleep_for(4s);
}

const int kLeftByItself = 3;
}  // namespace

// A close signal starts the watch: the process ends by that signal when its main thread does
// nothing for the idle bound or works past the limit, and lives while it works within them or
// waits a while on another thread that works. A new installation forgets a signal told before it.
TEST(CloseWatchdogTest, EndsAStuckCloseOnlyAndByTheCloseSignal) {
  const std::string stuck = "not closed [0-9]+ s after the close signal \\(stuck\\)";
  const struct Case {
    const char* what;
    double idleSeconds, limitSeconds;
    void (*afterTheSignal)();
    std::function<bool(int)> ends;
    std::string says;
  } cases[] = {
      {"stuck", 1.0, 60.0, waitsOnSomethingThatNeverComes, ::testing::KilledBySignal(SIGTERM), stuck},
      {"saving", 2.0, 60.0, savesSlowlyWithPauses, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"waiting on a working thread", 1.0, 60.0, waitsOnAWorkingThread, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"spinning", 60.0, 3.0, spinsForEver, ::testing::KilledBySignal(SIGTERM), stuck},
      {"installed again", 1.0, 3.0, isInstalledAgainAndWaits, ::testing::ExitedWithCode(kLeftByItself), ""},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
          CloseWatchdog::setBoundsForTests(c.idleSeconds, c.limitSeconds);
          watchTheCloseSignal();
          raise(SIGTERM);
          c.afterTheSignal();
          _exit(kLeftByItself);
        },
        c.ends, c.says)
        << c.what;
    // Ended by the watch within a few seconds of its bound, not by the child's own 30 s.
    EXPECT_LT(Clock::now() - start, 20s) << c.what;
  }
}

// The game's close signals are the ones watched.
TEST(CloseWatchdogTest, WatchesTheGamesCloseSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          CloseWatchdog::setBoundsForTests(0.5, 60.0);
          installCloseRequestSignals();
          raise(signal);
          waitsOnSomethingThatNeverComes();
          _exit(kLeftByItself);
        },
        ::testing::KilledBySignal(signal), "after the close signal \\(stuck\\)")
        << signal;
  }
}
