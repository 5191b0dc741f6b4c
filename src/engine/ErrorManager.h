#pragma once
// The single sink for fatal errors, and the assertion macros every subsystem uses.
#include <stdexcept>
#include <string>

class RuntimeClass;

class ErrorManager {
public:
  ErrorManager();   // logs "Starting..."
  virtual ~ErrorManager();
  virtual RuntimeClass* getClass();

  // Fatal: screenshot, leave full screen, log, message box, "Forced exit.", crash log, exit(-1).
  // Static so that a check failing before the engine exists still ends the program cleanly.
  [[noreturn]] static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static std::string getDXErrorString(long result);

  // Test hook: when set, error() throws FatalError with the formatted message instead of exiting.
  static void setThrowForTests(bool enable);
};

// Thrown by ErrorManager::error while the test hook is set.
class FatalError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "Class::method" from __PRETTY_FUNCTION__ (return type and parameters dropped).
std::string qualifiedFunctionName(const char* prettyFunction);

#define QOV_FUNCTION (qualifiedFunctionName(__PRETTY_FUNCTION__).c_str())

// Failed expression: "Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d"
#define QOV_ASSERT_MSG(expr, message)                                                        \
  do {                                                                                       \
    if (!(expr))                                                                             \
      ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d", \
                          (message), #expr, QOV_FUNCTION, extractFileName(__FILE__).c_str(), \
                          __LINE__);                                                         \
  } while (0)
#define QOV_ASSERT(expr) QOV_ASSERT_MSG(expr, "Assertion failed.")

// An error that is not a failed expression: "Error: %s\n Function: %s()\n File: %s\n Line: %d"
#define QOV_ERROR(message)                                                                    \
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", (message), QOV_FUNCTION, \
                      extractFileName(__FILE__).c_str(), __LINE__)

#include "engine/StringHelpers.h"
