#include "platform/win32/Win32Event.h"
#include "platform/win32/Win32Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
MMRESULT setOneShot(UINT delay, HANDLE event) {
  return timeSetEvent(delay, 1, event, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
}
}  // namespace

// Tests that hold the timers' clock move it themselves: what fires, and when, rests on no
// thread's timing. Waits for a timer that must fire are long.
class Win32TimerTest : public ::testing::Test {
protected:
  void TearDown() override { timeReleaseForTests(); }

  static constexpr DWORD FIRES = 10000;
};

TEST_F(Win32TimerTest, AutoResetEventWakesOneWaitThenTimesOut) {
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(event));
}

TEST_F(Win32TimerTest, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST_F(Win32TimerTest, OneShotTimerSetsTheEvent) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MMRESULT id = timeSetEvent(5, 1, event, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, FIRES), WAIT_OBJECT_0);
  // One shot only: nothing more arrives.
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST_F(Win32TimerTest, TimersFireInDeadlineOrder) {
  timeHoldForTests();
  HANDLE late = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE early = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(setOneShot(400, late), 0u);
  ASSERT_NE(setOneShot(1, early), 0u);
  EXPECT_EQ(WaitForSingleObject(early, 50), WAIT_TIMEOUT) << "fired before its moment";
  timeAdvanceForTests(399);
  ASSERT_EQ(WaitForSingleObject(early, FIRES), WAIT_OBJECT_0);
  // A timer one millisecond short of its moment does not fire, and is the next to: a probe set
  // for the same moment fires after it.
  HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(setOneShot(1, probe), 0u);
  EXPECT_EQ(WaitForSingleObject(late, 0), WAIT_TIMEOUT);
  timeAdvanceForTests(1);
  ASSERT_EQ(WaitForSingleObject(probe, FIRES), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(late, 0), WAIT_OBJECT_0);
  for (HANDLE event : {late, early, probe}) CloseHandle(event);
}

TEST_F(Win32TimerTest, RefusesUnsupportedTimersAndClosedEventsStaySafe) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(timeSetEvent(5, 1, event, 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET), 0u);
  EXPECT_EQ(timeSetEvent(5, 1, nullptr, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET), 0u);
  // A timer whose event is closed before it fires must not touch the freed event.
  EXPECT_NE(timeSetEvent(1, 1, event, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET), 0u);
  CloseHandle(event);
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MMRESULT id = timeSetEvent(20, 1, probe, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(probe, FIRES), WAIT_OBJECT_0);
  CloseHandle(probe);
}

// A withdrawn timer sets nothing and only the named timer goes, also the one the timer thread
// waits for; a timer that fired, or never was, cannot be withdrawn.
TEST_F(Win32TimerTest, WithdrawnTimerSetsNothing) {
  timeHoldForTests();
  HANDLE withdrawn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const MMRESULT id = setOneShot(30, withdrawn);
  ASSERT_NE(id, 0u);
  const MMRESULT keptId = setOneShot(60, kept);
  ASSERT_NE(keptId, 0u);
  timeAdvanceForTests(29);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  timeAdvanceForTests(31);
  ASSERT_EQ(WaitForSingleObject(kept, FIRES), WAIT_OBJECT_0);  // later than the withdrawn one
  EXPECT_EQ(WaitForSingleObject(withdrawn, 0), WAIT_TIMEOUT);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(keptId), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  CloseHandle(withdrawn);
  CloseHandle(kept);
}

// A timer pending when its event is closed fires into nothing: not into freed memory (under
// AddressSanitizer), nor into an event made afterwards, which the allocator may place where the
// closed one was.
TEST_F(Win32TimerTest, TimerOfAClosedEventWakesNoLaterEvent) {
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(setOneShot(20, closed), 0u);
  CloseHandle(closed);
  std::vector<HANDLE> later;
  for (int i = 0; i < 8; ++i) later.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(setOneShot(200, probe), 0u);
  ASSERT_EQ(WaitForSingleObject(probe, FIRES), WAIT_OBJECT_0);  // fires after the closed event's timer
  for (size_t i = 0; i < later.size(); ++i) EXPECT_EQ(WaitForSingleObject(later[i], 0), WAIT_TIMEOUT) << i;
  for (HANDLE event : later) CloseHandle(event);
  CloseHandle(probe);
}

TEST_F(Win32TimerTest, PeriodRequestsArePaired) {
  int before = timePeriodRequestsForTests();
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
  EXPECT_GE(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(timePeriodRequestsForTests(), before + 1);
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(timePeriodRequestsForTests(), before);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}
