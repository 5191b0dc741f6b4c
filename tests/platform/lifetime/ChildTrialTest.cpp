#include "platform/lifetime/ChildTrial.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "support/TestEngine.h"

namespace {

using Outcome = ChildTrial::Outcome;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far beyond any step here that ends by itself, on the slowest machine.
constexpr milliseconds kGenerous{60000};

// Ended and reaped: this process has no child left, not even a zombie.
bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Tells when the step has begun in the trial's process.
class StepBegun {
public:
  StepBegun() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~StepBegun() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  StepBegun(const StepBegun&) = delete;
  StepBegun& operator=(const StepBegun&) = delete;
  std::function<std::string()> wrap(std::function<std::string()> step) const {
    return [this, step] {
      if (write(fds[1], "b", 1) != 1) _exit(99);
      return step();
    };
  }
  bool begun() const {
    pollfd entry{fds[0], POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }

private:
  int fds[2];
};

[[noreturn]] void hang() {
  for (;;) pause();
}

// How the caller left SIGCHLD: as it comes, ignored (its children reaped unseen, as some
// launchers leave it), or caught by a handler that reaps every child it can.
enum class ChildSignal { DEFAULT, IGNORED, REAPED_BY_A_HANDLER };

void reapEveryChild(int) {
  const int savedErrno = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = savedErrno;
}

// SIGCHLD as the case has it for the object's life, then as it was.
class ChildSignalAs {
public:
  explicit ChildSignalAs(ChildSignal how) {
    struct sigaction action {};
    action.sa_handler = how == ChildSignal::IGNORED ? SIG_IGN : how == ChildSignal::DEFAULT ? SIG_DFL : reapEveryChild;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCHLD, &action, &before);
  }
  ~ChildSignalAs() { sigaction(SIGCHLD, &before, nullptr); }
  ChildSignalAs(const ChildSignalAs&) = delete;
  ChildSignalAs& operator=(const ChildSignalAs&) = delete;

private:
  struct sigaction before {};
};

}  // namespace

// Whatever the step does (goes well, says why not, crashes, exits, hangs), the caller is told
// which and goes on, whatever it did with SIGCHLD; the process the step ran in is gone after it.
TEST(ChildTrialTest, EachWayAStepEndsIsToldAndTheProcessIsGone) {
  struct Case {
    const char* what;
    std::function<std::string()> step;
    milliseconds limit;
    Outcome outcome;
    std::string detail;
  } cases[] = {
      {"goes well", [] { return std::string(); }, kGenerous, Outcome::PASSED, ""},
      {"says why not", [] { return std::string("no compositor here"); }, kGenerous, Outcome::FAILED,
       "no compositor here"},
      {"crashes",
       []() -> std::string {
         std::signal(SIGABRT, SIG_DFL);  // a library's failed assertion; no sanitizer catches it
         raise(SIGABRT);
         hang();
       },
       kGenerous, Outcome::ENDED, "signal 6, "},
      {"exits without a word", []() -> std::string { _exit(3); }, kGenerous, Outcome::ENDED, "exit code 3"},
      {"hangs", []() -> std::string { hang(); }, milliseconds(300), Outcome::SILENT, ""},
  };
  for (ChildSignal how : {ChildSignal::DEFAULT, ChildSignal::IGNORED, ChildSignal::REAPED_BY_A_HANDLER}) {
    const ChildSignalAs childSignal(how);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", SIGCHLD " + std::to_string(int(how)));
      const ChildTrial::Result result = ChildTrial::run(c.step, c.limit, {});
      EXPECT_EQ(result.outcome, c.outcome) << result.detail;
      if (c.detail.empty())
        EXPECT_EQ(result.detail, "");
      else
        EXPECT_EQ(result.detail.rfind(c.detail, 0), 0u) << result.detail;
      EXPECT_TRUE(noChildLeft());
    }
  }
}

namespace {
// The test's process may leave core files, in a folder of the test's own as its current folder,
// for the object's life.
class CoreFilesOn {
public:
  CoreFilesOn() : previous(std::filesystem::current_path()) {
    getrlimit(RLIMIT_CORE, &before);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    bOn = setrlimit(RLIMIT_CORE, &unlimited) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0;
    std::filesystem::current_path(folder.path());
  }
  ~CoreFilesOn() {
    std::filesystem::current_path(previous);
    setrlimit(RLIMIT_CORE, &before);
  }
  CoreFilesOn(const CoreFilesOn&) = delete;
  CoreFilesOn& operator=(const CoreFilesOn&) = delete;
  bool on() const { return bOn; }
  bool folderEmpty() const { return std::filesystem::is_empty(folder.path()); }

private:
  TempFolder folder;
  std::filesystem::path previous;
  rlimit before{};
  bool bOn = false;
};
}  // namespace

// A step that crashes is told, not kept: with core files on and the current folder writable, it
// leaves no core file, and its process cannot be dumped at all (so a crash reporter behind a
// piped core pattern, which ignores the size limit, is not fed either).
TEST(ChildTrialTest, ACrashingStepLeavesNoCoreFile) {
  CoreFilesOn coreFiles;
  ASSERT_TRUE(coreFiles.on());
  const ChildTrial::Result crashed = ChildTrial::run(
      []() -> std::string {
        std::signal(SIGQUIT, SIG_DFL);  // its default action dumps core
        raise(SIGQUIT);
        hang();
      },
      kGenerous, {});
  EXPECT_EQ(crashed.outcome, Outcome::ENDED);
  EXPECT_EQ(crashed.detail.rfind("signal " + std::to_string(SIGQUIT) + ", ", 0), 0u) << crashed.detail;
  EXPECT_TRUE(coreFiles.folderEmpty());
  const ChildTrial::Result dumpable = ChildTrial::run(
      [] {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const int bDumpable = prctl(PR_GET_DUMPABLE);
        return bDumpable == 0 && core.rlim_cur == 0 ? std::string() : "dumpable " + std::to_string(bDumpable) +
                                                                            ", core limit " + std::to_string(core.rlim_cur);
      },
      kGenerous, {});
  EXPECT_EQ(dumpable.outcome, Outcome::PASSED) << dumpable.detail;
}

// The stop condition ends the wait for a step that would never end, long before the limit.
TEST(ChildTrialTest, StopConditionEndsTheTrialAtOnce) {
  StepBegun step;
  const auto started = Clock::now();
  const ChildTrial::Result result =
      ChildTrial::run(step.wrap([]() -> std::string { hang(); }), kGenerous, [&] { return step.begun(); });
  EXPECT_EQ(result.outcome, Outcome::STOPPED);
  EXPECT_LT(Clock::now() - started, kGenerous / 2);
  EXPECT_TRUE(noChildLeft());
}

// What the step's libraries write goes nowhere (the caller tells the player in its own words),
// and a reason of any length comes back bounded.
TEST(ChildTrialTest, StepOutputIsKeptFromTheCallerAndItsReasonBounded) {
  testing::internal::CaptureStderr();
  const ChildTrial::Result result = ChildTrial::run(
      [] {
        std::fprintf(stderr, "Couldn't open plugin directory\n");
        std::printf("a library's chatter\n");
        std::fflush(nullptr);
        return std::string(100000, 'x');
      },
      kGenerous, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(result.outcome, Outcome::FAILED);
  EXPECT_GT(result.detail.size(), 100u);
  EXPECT_LE(result.detail.size(), 1024u);
  EXPECT_EQ(result.detail.find_first_not_of('x'), std::string::npos);
}
