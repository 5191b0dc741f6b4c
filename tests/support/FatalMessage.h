#pragma once
// The text of the fatal error an action raises (with the ErrorManager test hook set), or
// "(no fatal error)".
#include <functional>
#include <string>

#include "engine/ErrorManager.h"

inline std::string fatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no fatal error)";
}
