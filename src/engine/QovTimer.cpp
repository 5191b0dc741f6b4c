#include "engine/QovTimer.h"

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "platform/win32/Win32Event.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Timer.h"

// A timer the wait gave up on is withdrawn; one that fired meanwhile leaves the event set, which
// is cleared so that the next frame waits its whole period.
void QovTimer::withdraw(unsigned timer) {
  if (timeKillEvent(timer) != TIMERR_NOERROR) ResetEvent(static_cast<HANDLE>(event));
}

void QovTimer::wait() {
  qov->timeKeeper->watchStalls();
  double remaining = (last + period) - qov->timeKeeper->getTime();
  if (remaining > 0.0) {
    auto milliseconds = UINT(remaining * 1000.0);
    MMRESULT timer = 0;
    if (qov->osName != "Windows95")
      timer = timeSetEvent(milliseconds, 1, static_cast<HANDLE>(event), 0,
                           TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
    if (timer == 0) {
      Sleep(milliseconds);
    } else {
      DWORD result = WaitForSingleObject(static_cast<HANDLE>(event), 1000);
      if (result != WAIT_OBJECT_0) withdraw(timer);
      if (result == WAIT_TIMEOUT)
        qovLog("QovTimer::wait", "Warning: WaitForSingleObject timed out!");
      else if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        QOV_ERROR(stringFormat("Unknown result %08x", unsigned(result)).c_str());
    }
  }
  double now = qov->timeKeeper->getTime();
  accuracy = now - (last + period);
  prev = last;
  last = now;
}
