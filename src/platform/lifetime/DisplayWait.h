#pragma once
#include <optional>

#include "platform/lifetime/StateLock.h"

// A call of the main thread that may wait on the display (a frame's present, the event pump's
// reads): for its length the main thread lets go of the game's state (StateLock), so that a close
// signal's save can be made meanwhile (CloseSaver). Coming back, the main thread takes the state
// again; when the close was saved in its place meanwhile, it runs no more game code: the process
// ends there. The wait's start is told to CloseSaver (noteDisplayWait).
class DisplayWait {
public:
  DisplayWait();
  ~DisplayWait();
  DisplayWait(const DisplayWait&) = delete;
  DisplayWait& operator=(const DisplayWait&) = delete;

private:
  std::optional<StateLock::Released> released;  // empty when the thread held no state
};
