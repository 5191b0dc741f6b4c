#include "engine/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>

#include "engine/ErrorManager.h"

namespace {
[[noreturn]] void endWithoutDestructors() { std::_Exit(255); }
}  // namespace

void endOutOfMemory(const char* programName, const char* function, const char* file, int line) {
  std::fputs(programName, stderr);
  std::fputs(": out of memory; the game cannot go on. Close other programs or raise the memory limit, then start "
             "it again.\n",
             stderr);
  // The error manager ends with exit(): the handler registered last runs first, before any
  // destructor. Should there be no room for it, the error manager's end is the only one.
  static_cast<void>(std::atexit(endWithoutDestructors));
  try {
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Out of memory.", function, file, line);
  } catch (...) {
  }
  endWithoutDestructors();
}
