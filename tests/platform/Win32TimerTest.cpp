#include "platform/win32/Win32Event.h"
#include "platform/win32/Win32Timer.h"

#include <gtest/gtest.h>

TEST(Win32TimerTest, AutoResetEventWakesOneWaitThenTimesOut) {
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Win32TimerTest, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Win32TimerTest, OneShotTimerSetsTheEvent) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MMRESULT id = timeSetEvent(5, 1, event, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
  // One shot only: nothing more arrives.
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Win32TimerTest, TimersFireInDeadlineOrder) {
  HANDLE late = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE early = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  timeSetEvent(400, 1, late, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  timeSetEvent(1, 1, early, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_EQ(WaitForSingleObject(early, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(late, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(late, 5000), WAIT_OBJECT_0);
  CloseHandle(late);
  CloseHandle(early);
}

TEST(Win32TimerTest, RefusesUnsupportedTimersAndClosedEventsStaySafe) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(timeSetEvent(5, 1, event, 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET), 0u);
  EXPECT_EQ(timeSetEvent(5, 1, nullptr, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET), 0u);
  // A timer whose event is closed before it fires must not touch the freed event.
  EXPECT_NE(timeSetEvent(1, 1, event, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET), 0u);
  CloseHandle(event);
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MMRESULT id = timeSetEvent(20, 1, probe, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(probe, 5000), WAIT_OBJECT_0);
  CloseHandle(probe);
}

TEST(Win32TimerTest, PeriodRequestsArePaired) {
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
