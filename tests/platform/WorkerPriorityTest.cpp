// Raising a worker thread one step above normal: only the calling thread changes, by exactly
// one step when the system allows it, not at all when it refuses or the thread is at the top.
#include "platform/inet/WorkerPriority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

int niceOf(pid_t thread) { return getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

void setNice(pid_t thread, int nice) { setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice); }

struct PriorityOutcome {
  bool bRaised = false;
  int before = 0, after = 0;
};

// Runs the raise on a new thread that first sets its nice value to `start` (when given).
PriorityOutcome raiseOnWorker(const int* start) {
  PriorityOutcome outcome;
  std::thread([&] {
    const pid_t self = gettid();
    if (start) setNice(self, *start);
    outcome.before = niceOf(self);
    outcome.bRaised = wininet::RaiseCallingThreadPriority();
    outcome.after = niceOf(self);
  }).join();
  return outcome;
}

TEST(WorkerPriorityTest, RaisesOnlyTheCallingThreadByOneStepOrLeavesItAsItWas) {
  const int mainBefore = niceOf(gettid());
  const PriorityOutcome o = raiseOnWorker(nullptr);
  EXPECT_EQ(o.after, o.bRaised ? o.before - 1 : o.before);
  EXPECT_EQ(niceOf(gettid()), mainBefore) << "the caller's own thread keeps its priority";
}

TEST(WorkerPriorityTest, AThreadAtTheTopCannotBeRaised) {
  const int top = -20;
  const PriorityOutcome o = raiseOnWorker(&top);
  if (o.before != top) GTEST_SKIP() << "this account may not raise a thread to the top priority";
  EXPECT_FALSE(o.bRaised);
  EXPECT_EQ(o.after, top);
}

TEST(WorkerPriorityTest, WithoutTheRightToRaiseTheThreadKeepsItsPriorityAndGoesOn) {
  PriorityOutcome o;
  rlimit niceLimit = {};
  getrlimit(RLIMIT_NICE, &niceLimit);
  std::thread([&] {
    const pid_t self = gettid();
    setNice(self, 5);
    // Capabilities are per thread: this worker alone gives up the right to raise priorities.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capget, &header, data);
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    syscall(SYS_capset, &header, data);
    o.before = niceOf(self);
    o.bRaised = wininet::RaiseCallingThreadPriority();
    o.after = niceOf(self);
  }).join();
  // RLIMIT_NICE lets an unprivileged thread go down to nice 20 - limit.
  if (niceLimit.rlim_cur != RLIM_INFINITY && 20 - static_cast<long>(niceLimit.rlim_cur) <= 4)
    GTEST_SKIP() << "RLIMIT_NICE allows raising without privileges here";
  EXPECT_EQ(o.before, 5);
  EXPECT_FALSE(o.bRaised);
  EXPECT_EQ(o.after, 5);
}

}  // namespace
