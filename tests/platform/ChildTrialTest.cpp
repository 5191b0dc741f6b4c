#include "platform/win32/ChildTrial.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/TestEngine.h"

namespace {

using Outcome = ChildTrial::Outcome;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far beyond any step here that ends by itself, on the slowest machine.
constexpr milliseconds kGenerous{60000};

// The trial's process writes its id into the file first, so the test can tell it is gone.
class TrialProcess {
public:
  std::function<std::string()> wrap(std::function<std::string()> step) const {
    return [this, step] {
      std::ofstream(folder.path() + "/pid") << getpid();
      return step();
    };
  }
  // Ended and reaped: no process, not even a zombie, has the id any more.
  bool gone() const {
    std::ifstream file(folder.path() + "/pid");
    pid_t pid = 0;
    return (file >> pid) && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
  }

private:
  TempFolder folder;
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
    TrialProcess process;
    const ChildTrial::Result result = ChildTrial::run(process.wrap(c.step), c.limit, {});
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
    if (c.detail.empty())
      EXPECT_EQ(result.detail, "");
    else
      EXPECT_EQ(result.detail.rfind(c.detail, 0), 0u) << result.detail;
    EXPECT_TRUE(process.gone());
  }
}

// The stop condition ends the wait for a step that would never end, long before the limit.
TEST(ChildTrialTest, StopConditionEndsTheTrialAtOnce) {
  TrialProcess process;
  std::atomic<bool> bStop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    bStop = true;
  });
  const auto started = Clock::now();
  const ChildTrial::Result result =
      ChildTrial::run(process.wrap([]() -> std::string { hang(); }), kGenerous, [&] { return bStop.load(); });
  stopper.join();
  EXPECT_EQ(result.outcome, Outcome::STOPPED);
  EXPECT_LT(Clock::now() - started, kGenerous / 2);
  EXPECT_TRUE(process.gone());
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
