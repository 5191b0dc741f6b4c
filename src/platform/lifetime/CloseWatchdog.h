#pragma once
// Ends a process whose close was asked for by a signal while its main thread makes no progress:
// a close stuck in a driver or a lock still ends, and its locks go with it. It never ends one
// before the close has saved the player's files, nor one whose main thread works, waits for a
// processor or waits for the disk (CloseWatchJudge tells).
class CloseWatchdog {
public:
  using Handler = void (*)(int);

  // Called on the main thread each time the close signals get `handler`: returns the handler to
  // install instead, which tells the watch of the signal and then calls `handler`. A new call
  // forgets a signal told before it. The process's first call starts the watch's thread and
  // keeps the standard error of the moment (before anything holds it back) for the watch's line.
  // It takes the watch up again after a stand-down.
  static Handler watch(Handler handler);

  // The game has closed cleanly: from here on the watch ends nothing, however long the runtime's
  // exit takes (a leak check stops every thread for as long as it needs). Called as the game logs
  // its clean exit; where the watch has begun to end the process, it never returns.
  static void standDown();

  // True from when the process holds what a close must save (the player's records) until the
  // close's save is on disk: meanwhile the watch ends nothing. False at the start.
  static void setSaveOutstanding(bool outstanding);

  // After a close signal and its save, the process ends, by that signal, once its main thread has
  // made no progress for IDLE_SECONDS while the other threads did not work either (for three times
  // as long when they did), or once its main thread has had LIMIT_SECONDS without finishing. Time
  // in which the main thread waits for a processor or the disk, or the process is stopped, does
  // not count.
  static constexpr double IDLE_SECONDS = 4.0;
  static constexpr double LIMIT_SECONDS = 15.0;
  static void setBoundsForTests(double idleSeconds, double limitSeconds);
};
