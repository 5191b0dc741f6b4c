#pragma once
// Ends a process whose close was asked for by a signal while its main thread makes no progress:
// a start-up or shutdown stuck in a driver or a lock still ends, and its locks go with it. A main
// thread that keeps working (saving on a loaded machine) is given time.
class CloseWatchdog {
public:
  using Handler = void (*)(int);

  // Called on the main thread each time the close signals get `handler`: returns the handler to
  // install instead, which tells the watch of the signal and then calls `handler`. A new call
  // forgets a signal told before it. The watch's thread starts with the process's first call.
  static Handler watch(Handler handler);

  // After a close signal the process ends, by that signal, once its main thread has used no
  // processor time for IDLE_SECONDS while the other threads did not work either (for three times
  // as long when they did: the main thread waits on them), or at the latest after LIMIT_SECONDS.
  // Time in which the process was stopped does not count.
  static constexpr double IDLE_SECONDS = 4.0;
  static constexpr double LIMIT_SECONDS = 15.0;
  static void setBoundsForTests(double idleSeconds, double limitSeconds);
};
