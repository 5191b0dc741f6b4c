#pragma once
// A close signal's save, made whatever the main thread waits on. A close signal wakes the saver's
// thread; the main thread normally takes the close itself between two frames and saves. When it
// has instead stayed in one wait on the display (DisplayWait) since the signal, for GRACE_SECONDS
// while no thread of the game was runnable (a display, compositor or GL driver that does not
// answer) or for STARVED_GRACE_SECONDS while the game got next to no processor (a processor too
// busy to run it), the thread takes the game's state (StateLock) and saves in its place. A present
// that draws on a loaded machine is waited for. The main thread then runs no game code again: it
// ends the process as it comes back.
#include <cstdint>

class CloseSaver {
public:
  // Runs holding the state: saves what a close saves and returns true, or returns false when the
  // close has been saved already.
  using Save = bool (*)();
  // Ends the process; never returns.
  using End = void (*)();

  static constexpr double GRACE_SECONDS = 1.0;
  static constexpr double STARVED_GRACE_SECONDS = 4.0;

  // Once, on the main thread, before a close signal is handled: the main thread holds the state
  // from here on, and the saver's thread starts. Neither action may be null.
  static void install(Save save, End end);
  // In a close signal's handler (async-signal-safe): notes the signal's time and wakes the thread.
  static void onCloseSignal();
  // The first close signal's time in whole seconds of CLOCK_MONOTONIC (the clock play time counts
  // in); 0 while none came.
  static int64_t signalTime();
  // The main thread, as a wait on the display begins (its CLOCK_MONOTONIC seconds) and ends (0).
  static void noteDisplayWait(double since);
  // When the main thread's current wait on the display began; 0 while it waits on nothing.
  static double displayWaitSince();
  // True once the thread saved in the main thread's place.
  static bool isSavedElsewhere();
  // The main thread, back from a wait after the thread saved: the installed end.
  [[noreturn]] static void endInstead();
};
