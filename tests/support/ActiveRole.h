#pragma once
#include "engine/Qov.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

// Runs fn with `role` as the active role (THEROLE); the previous one is restored however fn
// ends (an exception included).
template <class F>
void withRole(NetRole* role, F fn) {
  struct Restore {
    NetRole* previous;
    ~Restore() { THEROLE = previous; }
  } restore{THEROLE};
  THEROLE = role;
  fn();
}
