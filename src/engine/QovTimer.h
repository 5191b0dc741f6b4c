#pragma once
// Frame pacing and the engine clock (seconds).
class QovTimer {
public:
  double accuracy = 0.0;
  double last = 0.0;
  double prev = 0.0;
  double period = 0.0;
  void* event = nullptr;  // platform event handle, signalled by the one-shot frame timer

  // Once per ticked frame: waits until `period` has passed since `last`, then advances the clock.
  // The first call starts the time keeper's watch for stalls of the frame loop.
  void wait();

private:
  void withdraw(unsigned timer);
};
