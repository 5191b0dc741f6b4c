#pragma once
#include "net/NetRole.h"

// Runs fn with `role` as the active role (THEROLE), then restores the previous one.
template <class F>
void withRole(NetRole* role, F fn) {
  NetRole* previous = THEROLE;
  THEROLE = role;
  fn();
  THEROLE = previous;
}
