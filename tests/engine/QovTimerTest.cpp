#include "engine/QovTimer.h"

#include <gtest/gtest.h>

#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "platform/win32/Win32Event.h"
#include "platform/win32/Win32Timer.h"

namespace {
// Sets a probe timer `delay` ms ahead and moves the held timers' clock past it: once the probe has
// fired, every timer due before it has had its moment.
void passTheMomentOf(UINT delay) {
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(timeSetEvent(delay, 1, probe, 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET), 0u);
  timeAdvanceForTests(delay);
  EXPECT_EQ(WaitForSingleObject(probe, 10000), WAIT_OBJECT_0);
  CloseHandle(probe);
}
}  // namespace

// A frame whose timer is late beyond the wait's second (a loaded machine) gives the timer up: it
// must not wake a later frame early, nor touch the event once the engine that owns it has gone.
// The timers' clock is held, so the frame timer is late however the threads are scheduled.
TEST(QovTimerTest, TimerTheWaitGaveUpOnTouchesNothingLater) {
  timeHoldForTests();
  {
    Qov engine{Qov::Bare{}};
    TimeKeeper keeper;
    engine.timeKeeper = &keeper;
    engine.timer.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    engine.timer.period = 1.6;  // beyond the wait's one second
    engine.timer.last = keeper.getTime();
    engine.timer.wait();
    const auto event = static_cast<HANDLE>(engine.timer.event);
    passTheMomentOf(2000);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the given-up timer woke a later frame";

    // Given up once more, and then the owner goes at once, closing the event.
    engine.timer.last = keeper.getTime();
    engine.timer.wait();
    engine.timeKeeper = nullptr;
  }
  // The given-up timer's moment passes with the event freed (AddressSanitizer watches), and timers
  // set after it still fire.
  passTheMomentOf(2000);
  timeReleaseForTests();
}
