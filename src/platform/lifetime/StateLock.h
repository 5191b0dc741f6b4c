#pragma once
// The game's state, held by the thread that changes it: the main thread holds it while it runs
// game code and lets go of it only around calls that may wait on the display (DisplayWait), so that
// a close's save (CloseSaver) can take it there. A thread that holds it may take it again (nested
// holds count); it is never taken in a signal handler.
class StateLock {
public:
  // Blocks until the calling thread holds the state.
  static void take();
  // False at once when another thread holds it.
  static bool tryTake();
  // One hold of the calling thread's fewer; the state is free once none is left.
  static void letGo();
  static bool isHeldHere();

  // Lets go of every hold of the calling thread, then takes them all back.
  class Released {
  public:
    Released();
    ~Released();
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;

  private:
    int holds = 0;
  };
};
