/*
 * Applies a requested state at once or when its delay has run out, calling onStateChanged after
 * the fields are set.
 */
#include "engine/StateBase.h"

StateBase::~StateBase() = default;

void StateBase::tick(double time, double dt) {
  timeInState += dt;
  if (stateLeft <= 0.0) return;
  stateLeft -= dt;
  if (stateLeft > 0.0) return;
  timeInState = 0.0;
  state = stateGoto;
  onStateChanged();
}

void StateBase::onStateChanged() {}

void StateBase::setState(int32_t s, double delay, bool bForce) {
  // The test is against stateGoto, so repeating a pending request does not restart its delay.
  if (stateGoto == s && !bForce) return;
  stateGoto = s;
  stateLeft = delay;
  if (delay > 0.0) return;
  timeInState = 0.0;
  state = s;
  onStateChanged();
}
