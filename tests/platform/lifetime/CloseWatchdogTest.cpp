#include "platform/lifetime/CloseWatchdog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/lifetime/AllowedCpu.h"
#include "platform/lifetime/CloseWatchReading.h"
#include "platform/lifetime/StandardErrorHold.h"
#include "platform/win32/Win32Window.h"
#include "support/FullEngine.h"

// Each child's close is judged by what became of it, never by how long it took: on a starved
// machine any span of time may pass between two steps. A child the watch leaves alone ends by
// itself after its steps; one it must end would otherwise wait two minutes. A child that hangs
// however it ends (in a write that never returns) is ended by its alarm (SIGALRM) after
// kChildSeconds.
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

void standsDownThenWaits() {
  CloseWatchdog::standDown();
  waitsAWhile();
}
void standsDownThenIsInstalledAgainAndStuck() {
  CloseWatchdog::standDown();
  watchTheCloseSignal();
  raise(SIGTERM);
  waitsOnSomethingThatNeverComes();
}

const int kLeftByItself = 3;
constexpr unsigned kChildSeconds = 180;
const char* const kBoundNote = " (SIGALRM: the child had not ended after 180 s)";
}  // namespace

// A close signal starts the watch: once the close's save is on disk, the process ends by that
// signal when its main thread does nothing for the idle bound, saying so on the standard error
// it had before anything held it back. It lives while it saves, waits a while on another thread
// that works, or waits for the disk, and whatever it does before its save. A new installation
// forgets a signal told before it. Once the game has logged its clean exit the watch ends nothing,
// however long the exit takes (a leak check), until a new installation takes it up again.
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
      {"stood down after its clean exit", 0.5, false, standsDownThenWaits, ::testing::ExitedWithCode(kLeftByItself), ""},
      {"installed again after a stand-down", 0.5, false, standsDownThenIsInstalledAgainAndStuck,
       ::testing::KilledBySignal(SIGTERM), stuck},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          alarm(kChildSeconds);
          CloseWatchdog::setBoundsForTests(c.idleSeconds, 600.0);
          watchTheCloseSignal();
          CloseWatchdog::setSaveOutstanding(c.bSaveOutstanding);
          raise(SIGTERM);
          c.afterTheSignal();
          _exit(kLeftByItself);
        },
        c.ends, c.says)
        << c.what << kBoundNote;
  }
}

// The game's close signals are the ones watched.
TEST(CloseWatchdogTest, WatchesTheGamesCloseSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          alarm(kChildSeconds);
          CloseWatchdog::setBoundsForTests(0.5, 600.0);
          installCloseRequestSignals();
          raise(signal);
          waitsOnSomethingThatNeverComes();
          _exit(kLeftByItself);
        },
        ::testing::KilledBySignal(signal), "after the close signal \\(stuck\\)")
        << signal << kBoundNote;
  }
}

// The engine's shutdown stands the watch down as it logs its clean exit: the watch of a close
// signal ends nothing from there on, however long the process then takes to end.
TEST(CloseWatchdogTest, StandsDownOnceTheEngineHasLoggedItsCleanExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(kChildSeconds);
        FullEngineFolder folder;
        FullEngine full(folder);
        CloseWatchdog::setBoundsForTests(0.5, 600.0);
        watchTheCloseSignal();
        raise(SIGTERM);
        full.shutdown();
        const bool bLogged = folder.logText().find("Done. Clean exit.") != std::string::npos;
        waitsAWhile();
        _exit(bLogged ? kLeftByItself : 4);
      },
      ::testing::ExitedWithCode(kLeftByItself), "")
      << "4: no clean exit logged" << kBoundNote;
}

namespace {
// A thread of this process that spins on the given processor, at SCHED_IDLE when asked: beside a
// spinner of the normal policy there it is runnable and yet almost never on the processor.
class PinnedSpinner {
public:
  PinnedSpinner(int cpu, bool bIdlePolicy)
      : thread([this, cpu, bIdlePolicy] {
          cpu_set_t set;
          CPU_ZERO(&set);
          CPU_SET(cpu, &set);
          const sched_param none{};
          const bool bPlaced = sched_setaffinity(0, sizeof set, &set) == 0 &&
                               (!bIdlePolicy || sched_setscheduler(0, SCHED_IDLE, &none) == 0);
          clockid_t ownClock = CLOCK_MONOTONIC;
          pthread_getcpuclockid(pthread_self(), &ownClock);
          clock.store(ownClock);
          tid.store(bPlaced ? gettid() : -1);
          while (!bStop.load()) {
          }
        }) {}
  ~PinnedSpinner() {
    bStop.store(true);
    thread.join();
  }
  PinnedSpinner(const PinnedSpinner&) = delete;
  PinnedSpinner& operator=(const PinnedSpinner&) = delete;

  // Its thread id once it runs where it was put, -1 when it could not be put there, 0 while it
  // has not run within the bound.
  pid_t placed(std::chrono::seconds bound) const {
    const auto deadline = Clock::now() + bound;
    while (tid.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return tid.load();
  }
  std::atomic<clockid_t> clock{CLOCK_MONOTONIC};

private:
  std::atomic<pid_t> tid{0};
  std::atomic<bool> bStop{false};
  std::thread thread;
};

}  // namespace

// The watch's own look at a main thread that a busier thread keeps off its processor (SCHED_IDLE
// beside a spinner on one processor): runnable, so the judge takes it for a working one. A thread
// asleep in a read is not runnable.
TEST(CloseWatchdogTest, ItsLookTellsARunnableThreadKeptOffTheProcessor) {
  const int cpu = firstAllowedCpu();
  PinnedSpinner busy(cpu, false);
  PinnedSpinner starved(cpu, true);
  ASSERT_GT(busy.placed(120s), 0) << "the spinner did not start on processor " << cpu;
  const pid_t starvedTid = starved.placed(120s);
  if (starvedTid < 0) GTEST_SKIP() << "this system refuses SCHED_IDLE";
  ASSERT_GT(starvedTid, 0) << "the SCHED_IDLE thread did not start within 120 s";
  for (int look = 0; look < 20; ++look) {
    const CloseWatchJudge::Look seen = CloseWatchReading::take(starvedTid, starved.clock.load(), true);
    EXPECT_TRUE(seen.bMainRunnable) << "look " << look;
    EXPECT_FALSE(seen.bMainWaitsForDisk) << "look " << look;
    std::this_thread::sleep_for(10ms);
  }

  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  std::atomic<pid_t> sleeperTid{0};
  std::thread sleeper([&] {
    sleeperTid.store(gettid());
    char byte = 0;
    while (read(wake[0], &byte, 1) < 0 && errno == EINTR) {
    }
  });
  clockid_t sleeperClock = CLOCK_MONOTONIC;
  pthread_getcpuclockid(sleeper.native_handle(), &sleeperClock);
  // Runnable until it has reached its read, which a loaded machine may put off.
  bool bRunnable = true;
  const auto deadline = Clock::now() + 120s;
  while (sleeperTid.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  while (sleeperTid.load() != 0 && bRunnable && Clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    bRunnable = CloseWatchReading::take(sleeperTid.load(), sleeperClock, true).bMainRunnable;
  }
  EXPECT_FALSE(bRunnable) << "a thread asleep in a read was still runnable after 120 s";
  const char byte = 1;
  EXPECT_EQ(write(wake[1], &byte, 1), 1);
  sleeper.join();
  close(wake[0]);
  close(wake[1]);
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

// How the child ended, as waitpid tells it; nothing when it had not ended within the bound (it is
// then killed).
std::optional<int> endOf(pid_t child, std::chrono::seconds bound) {
  const auto deadline = Clock::now() + bound;
  int status = 0;
  while (Clock::now() < deadline) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return std::nullopt;
}

// A child whose close sticks, its standard error the pipe: how it ended, as waitpid tells it;
// nothing when it had not ended a minute after its alarm.
std::optional<int> stuckCloseStatus(const StandardErrorPipe& standardError) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(kChildSeconds);
    if (dup2(standardError.writeEnd(), STDERR_FILENO) != STDERR_FILENO) _exit(2);
    CloseWatchdog::setBoundsForTests(0.5, 600.0);
    watchTheCloseSignal();
    raise(SIGTERM);
    waitsOnSomethingThatNeverComes();
    _exit(kLeftByItself);
  }
  if (child < 0) return std::nullopt;
  return endOf(child, std::chrono::seconds(kChildSeconds + 60));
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
    const std::optional<int> ended = stuckCloseStatus(standardError);
    ASSERT_TRUE(ended) << "the stuck close had not ended " << kChildSeconds + 60 << " s after it began";
    const int status = *ended;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "signal " + std::to_string(WTERMSIG(status)));
    EXPECT_TRUE(standardError.blocks());
    const std::string text = standardError.drained();
    const bool bSaid = text.find("after the close signal (stuck)") != std::string::npos;
    EXPECT_EQ(bSaid, !bFull) << text.substr(0, 200);
  }
}
