#include "platform/lifetime/ThreadSchedule.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/lifetime/AllowedCpu.h"

namespace {
using namespace std::chrono_literals;

bool kernelKeepsSchedstat() { return std::filesystem::exists("/proc/self/task/" + std::to_string(gettid()) + "/schedstat"); }

// A thread that spins until told to stop, on the processor it is given (-1: any).
class Spinner {
public:
  explicit Spinner(int cpu = -1) {
    thread = std::thread([this, cpu] {
      if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
      }
      tid.store(gettid());
      while (!bStop.load()) {
      }
    });
    while (tid.load() == 0) std::this_thread::yield();
  }
  ~Spinner() {
    bStop.store(true);
    thread.join();
  }
  std::atomic<pid_t> tid{0};

private:
  std::atomic<bool> bStop{false};
  std::thread thread;
};

}  // namespace

TEST(ThreadScheduleTest, ReadsSchedstatAndTheStateLetterAndNothingElse) {
  const struct {
    const char* text;
    bool bKnown;
    double running, waiting;
  } schedstats[] = {
      {"15351095 8655005 2\n", true, 0.015351095, 0.008655005},
      {"0 0 0\n", true, 0.0, 0.0},
      {"15351095 8655005", false, 0.0, 0.0},
      {"15351095\n", false, 0.0, 0.0},
      {"", false, 0.0, 0.0},
      {"-1 5 2\n", false, 0.0, 0.0},
      {"abc def 2\n", false, 0.0, 0.0},
  };
  for (const auto& c : schedstats) {
    SCOPED_TRACE(c.text);
    const ThreadSchedule schedule = ThreadSchedule::parse(c.text);
    EXPECT_EQ(schedule.bKnown, c.bKnown);
    EXPECT_DOUBLE_EQ(schedule.running, c.running);
    EXPECT_DOUBLE_EQ(schedule.waiting, c.waiting);
  }
  const struct {
    const char* text;
    char state;
  } stats[] = {
      {"29690 (cat) R 29662 29662 8946", 'R'},
      {"12 (a) S (b) D 1 2", 'D'},
      {"12 (name with spaces) D 1", 'D'},
      {"12 (cut short)", '\0'},
      {"12 (cut short) ", '\0'},
      {"no brackets S 1", '\0'},
      {"", '\0'},
  };
  for (const auto& c : stats) EXPECT_EQ(ThreadSchedule::parseState(c.text), c.state) << c.text;
}

// Two threads that spin on one processor take turns: each spends time waiting for it. The demand
// of the threads but the ones left out holds that of a spinner counted, and not of one left out.
// The main thread, which reads, waits for the processor too on a loaded machine: its own demand,
// read around the others', is taken from theirs.
TEST(ThreadScheduleTest, AThreadThatWantsTheProcessorShowsItsWait) {
  if (!kernelKeepsSchedstat()) GTEST_SKIP() << "this kernel keeps no schedstat (CONFIG_SCHED_INFO)";
  const int cpu = firstAllowedCpu();
  Spinner first(cpu), second(cpu);
  const pid_t main = gettid();
  const ThreadSchedule before = ThreadSchedule::of(first.tid.load());
  const double withFirstBefore = ThreadSchedule::othersDemand(main, second.tid.load());
  const ThreadSchedule mainBefore = ThreadSchedule::of(main);
  const double withoutBothBefore = ThreadSchedule::othersDemand(first.tid.load(), second.tid.load());
  // The kernel counts a wait when the thread gets the processor at last, which a starved machine
  // may put off for long: looked at until it shows, within a bound far from what is asserted.
  ThreadSchedule after = before, mainAfter = mainBefore;
  double withFirst = 0.0, withoutBoth = 0.0;
  auto shown = [&] {
    return after.running + after.waiting - before.running - before.waiting > 0.3 &&
           after.waiting - before.waiting > 0.04 && withFirst > 0.3;
  };
  for (const auto deadline = std::chrono::steady_clock::now() + 120s;
       !shown() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    after = ThreadSchedule::of(first.tid.load());
    withFirst = ThreadSchedule::othersDemand(main, second.tid.load()) - withFirstBefore;
    withoutBoth = ThreadSchedule::othersDemand(first.tid.load(), second.tid.load()) - withoutBothBefore;
    mainAfter = ThreadSchedule::of(main);
  }
  ASSERT_TRUE(before.bKnown && after.bKnown);
  // Always runnable: running or waiting all the time it was watched, and waiting for a share.
  EXPECT_GT(after.running + after.waiting - before.running - before.waiting, 0.3);
  EXPECT_GT(after.waiting - before.waiting, 0.04);
  EXPECT_GT(withFirst, 0.3);
  const double mainDemand = mainAfter.running + mainAfter.waiting - mainBefore.running - mainBefore.waiting;
  EXPECT_LT(withoutBoth - mainDemand, 0.1) << "no thread but the main one and the spinners worked";
  EXPECT_EQ(ThreadSchedule::state(first.tid.load()), 'R') << "a spinning thread is always runnable";
}

// A thread in an uninterruptible wait (here a vfork's parent until its child ends) is in state D;
// a thread that reads its own state runs.
// The child shares the parent's memory: it ends once the test has seen the state (or after a bound
// far from anything a starved machine takes), so the look never depends on being scheduled in time.
TEST(ThreadScheduleTest, AThreadInAnUninterruptibleWaitOrRunningIsToldSo) {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> bDone{false}, bSeen{false};
  std::thread waiter([&] {
    tid.store(gettid());
    const pid_t child = vfork();
    if (child == 0) {
      const timespec pause{0, 10'000'000};
      for (int i = 0; i < 12'000 && !bSeen.load(); ++i) syscall(SYS_nanosleep, &pause, nullptr);
      _exit(0);
    }
    bDone.store(true);
    if (child > 0) waitpid(child, nullptr, 0);
  });
  while (!bSeen.load() && !bDone.load()) {
    std::this_thread::sleep_for(2ms);
    if (tid.load() != 0 && ThreadSchedule::state(tid.load()) == 'D') bSeen.store(true);
  }
  waiter.join();
  EXPECT_TRUE(bSeen.load());
  EXPECT_EQ(ThreadSchedule::state(gettid()), 'R');
  EXPECT_EQ(ThreadSchedule::state(0), '\0') << "no such thread";
}

// The threads of a process but the caller that are runnable: none while the others sleep, each
// that spins. Counted in a child of its own, whose only threads are the ones made here.
TEST(ThreadScheduleTest, CountsTheOtherThreadsThatAreRunnable) {
  const pid_t child = fork();
  if (child == 0) {
    int wake[2];
    if (pipe(wake) != 0) _exit(2);
    std::thread sleeper([&] {
      char byte = 0;
      while (read(wake[0], &byte, 1) != 1) {
      }
    });
    int sleeping = 99;
    for (int look = 0; look < 500 && sleeping != 0; ++look) {  // until the sleeper is asleep
      std::this_thread::sleep_for(2ms);
      sleeping = ThreadSchedule::othersRunnable(gettid());
    }
    int spinning = 0;
    {
      Spinner first, second;
      spinning = ThreadSchedule::othersRunnable(gettid());
    }
    const char byte = 1;
    if (write(wake[1], &byte, 1) != 1) _exit(3);
    sleeper.join();
    _exit(sleeping == 0 && spinning == 2 ? 0 : 10 + sleeping * 10 + spinning);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  bool bEnded = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 120s; !bEnded && std::chrono::steady_clock::now() < deadline;)
    if (!(bEnded = waitpid(child, &status, WNOHANG) == child)) std::this_thread::sleep_for(20ms);
  if (!bEnded) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(bEnded) << "the counting child had not ended after 120 s";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + 10 x runnable while the other slept + runnable while two spun";
}
