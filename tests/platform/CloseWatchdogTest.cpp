#include "platform/win32/CloseWatchdog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Spins until this thread has had the processor time, however long a loaded machine takes to give it.
void spinFor(std::chrono::milliseconds span) {
  const double end = threadSeconds() + std::chrono::duration<double>(span).count();
  while (threadSeconds() < end) {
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
// Longer than the idle bound the case gives, well short of three times it.
void waitsOnAWorkingThread() {
  std::thread([] {
    const auto end = Clock::now() + 3s;
    while (Clock::now() < end) {
    }
  }).join();
}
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
      {"waiting on a working thread", 2.0, false, waitsOnAWorkingThread, ::testing::ExitedWithCode(kLeftByItself), ""},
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

namespace {
// A pipe whose write end is the standard error a child of the test starts with; the test keeps
// the read end, reading nothing until the child has ended.
class StandardErrorPipe {
public:
  StandardErrorPipe() { bMade = pipe2(ends, O_CLOEXEC) == 0; }
  ~StandardErrorPipe() {
    for (int fd : ends)
      if (fd >= 0) close(fd);
  }
  StandardErrorPipe(const StandardErrorPipe&) = delete;
  StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

  // Written full through its own blocking description: a further write would wait for ever.
  bool fill() {
    if (fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) return false;
    const std::string block(4096, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    const bool bFull = errno == EAGAIN;
    return fcntl(ends[1], F_SETFL, 0) == 0 && bFull;
  }
  bool blocks() const { return (fcntl(ends[1], F_GETFL) & O_NONBLOCK) == 0; }
  // What the pipe holds, after its last writer is gone.
  std::string drained() {
    close(ends[1]);
    ends[1] = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
  int writeEnd() const { return ends[1]; }
  bool bMade = false;

private:
  int ends[2] = {-1, -1};
};

// A child whose close sticks, its standard error the pipe: how it ended, as waitpid tells it.
int stuckCloseStatus(const StandardErrorPipe& standardError) {
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(standardError.writeEnd(), STDERR_FILENO) != STDERR_FILENO) _exit(2);
    CloseWatchdog::setBoundsForTests(0.5, 600.0);
    watchTheCloseSignal();
    raise(SIGTERM);
    waitsOnSomethingThatNeverComes();
    _exit(kLeftByItself);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
}  // namespace

// The watch's line never holds the watch: written to a pipe with room, it comes; where standard
// error is a pipe nobody reads and it is full, the line is dropped and the stuck close still ends
// by its signal. The pipe's own description is left blocking, as the game and whoever shares it
// had it.
TEST(CloseWatchdogTest, AFullStandardErrorNeitherHoldsTheWatchNorChangesTheGamesOwn) {
  for (bool bFull : {false, true}) {
    SCOPED_TRACE(bFull ? "full pipe" : "pipe with room");
    StandardErrorPipe standardError;
    ASSERT_TRUE(standardError.bMade);
    if (bFull) {
      ASSERT_TRUE(standardError.fill());
    }
    const int status = stuckCloseStatus(standardError);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "signal " + std::to_string(WTERMSIG(status)));
    EXPECT_TRUE(standardError.blocks());
    const std::string text = standardError.drained();
    const bool bSaid = text.find("after the close signal (stuck)") != std::string::npos;
    EXPECT_EQ(bSaid, !bFull) << text.substr(0, 200);
  }
}
