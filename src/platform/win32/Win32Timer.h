#pragma once
// Multimedia timer: capabilities, period requests and one-shot timers that set an event.
#include "platform/win32/Win32Types.h"

using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// Requests are counted only: the timer thread always sleeps to the millisecond.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
int timePeriodRequestsForTests();

// One-shot timers that set the event passed as `user` after `delay` ms (TIME_ONESHOT |
// TIME_CALLBACK_EVENT_SET only: callbacks and periodic timers are refused with 0).
// Returns the timer id, 0 on failure. The timer keeps a share of the event: closing the event
// while the timer is pending is safe, and the timer then sets nothing anyone can see.
MMRESULT timeSetEvent(UINT delay, UINT resolution, HANDLE event, uintptr_t user, UINT flags);
// Withdraws a pending timer: once this returns it sets nothing. MMSYSERR_INVALPARAM when the timer
// is not pending (it has fired, or never was).
MMRESULT timeKillEvent(MMRESULT id);

// Tests: the one-shot timers' clock stands still from timeHoldForTests on and moves only by
// timeAdvanceForTests, so that what fires, and in which order, rests on no thread's timing;
// timeReleaseForTests lets it run with real time again (a timer due by then fires at once).
void timeHoldForTests();
void timeAdvanceForTests(UINT milliseconds);
void timeReleaseForTests();
