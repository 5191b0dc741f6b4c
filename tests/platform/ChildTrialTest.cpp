#include "platform/win32/ChildTrial.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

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

}  // namespace

// Whatever the step does (goes well, says why not, crashes, exits, hangs), the caller is told
// which and goes on; the process the step ran in is gone after it.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildTrial::Result result = ChildTrial::run(c.step, c.limit, {});
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
    if (c.detail.empty())
      EXPECT_EQ(result.detail, "");
    else
      EXPECT_EQ(result.detail.rfind(c.detail, 0), 0u) << result.detail;
    EXPECT_TRUE(noChildLeft());
  }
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
