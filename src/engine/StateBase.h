#pragma once
// A small timed state machine: setState changes the state at once or after a delay that the
// ticks count down.
#include <cstdint>

class Packet;
class PropertyContainer;

class StateBase {
public:
  StateBase() = default;
  virtual ~StateBase();
  // Counts timeInState up and a pending change down; only dt is used.
  virtual void tick(double time, double dt);
  virtual void onStateChanged();
  // The four fields (QovBaseNet.cpp).
  virtual void addPropertiesTo(PropertyContainer* container);

  // Requests state s after `delay` seconds (at once for 0 or below); a request for the state
  // already requested is ignored unless bForce.
  void setState(int32_t s, double delay = 0.0, bool bForce = false);
  // state as an int, timeInState as a 16-bit float (QovBaseNet.cpp).
  void netSerialize(Packet& packet);

  int32_t state = 0;
  double timeInState = 0.0;
  double stateLeft = 0.0;
  int32_t stateGoto = 0;
};
