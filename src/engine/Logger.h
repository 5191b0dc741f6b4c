#pragma once
// The program's text log, QZ5.log: "+%lu\t%s" lines (a bare tab when no time passed), CR LF ended.
// The log and its crash copy list the machine's processes: they are the user's alone.
#include <cstdint>
#include <string>

class DiskFile;
class RuntimeClass;

class Logger {
public:
  Logger();
  virtual ~Logger();
  virtual RuntimeClass* getClass();

  // By convention: log("%s(): %s", "Class::method", message). A line that finds no memory is
  // lost, and the caller goes on.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void copyToCrashLog();
  static std::string makeLogFileName();

  std::string fileName;
  DiskFile* file = nullptr;
  uint32_t lastLineTime = 0;
  // The millisecond clock of the line deltas; tests may put a clock of their own here.
  uint32_t (*clock)() = nullptr;

private:
  void writeLine(const std::string& message);
};

// Logs "%s(): %s" with the method name and the formatted message through the engine's logger;
// does nothing while there is no engine or no logger (tests, tools). A line that finds no memory is
// lost, as in log.
void qovLog(const char* method, const char* format, ...) __attribute__((format(printf, 2, 3)));
