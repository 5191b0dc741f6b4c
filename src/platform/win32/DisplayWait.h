#pragma once
#include <optional>

#include "platform/win32/StateLock.h"

// A call of the main thread that may wait on the display (a frame's present, the event pump's
// reads): for its length the main thread lets go of the game's state (StateLock), so that a close
// signal's save can be made meanwhile (CloseSaver). Coming back, the main thread takes the state
// again; when the close was saved in its place meanwhile, it runs no more game code: the process
// ends there.
class DisplayWait {
public:
  DisplayWait();
  ~DisplayWait();
  DisplayWait(const DisplayWait&) = delete;
  DisplayWait& operator=(const DisplayWait&) = delete;

  // When the main thread's current wait began (CLOCK_MONOTONIC seconds); 0 while it waits on
  // nothing. Read by the saver's thread.
  static double waitingSince();

private:
  std::optional<StateLock::Released> released;  // empty when the thread held no state
};
