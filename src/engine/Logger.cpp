#include "engine/Logger.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#include <new>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "platform/lifetime/UserOnlyFile.h"
#include "platform/win32/Win32Time.h"

namespace {

// The crash log keeps the end of a longer log: what the crash report sends.
constexpr uint64_t kCrashLogTailBytes = 4u << 20;

std::string computerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "Unknown";
  return name;
}

std::string userName() {
  if (const struct passwd* entry = getpwuid(geteuid())) return entry->pw_name;
  const char* name = getenv("USER");
  return name ? name : "Unknown";
}

// A log of this user's that an earlier run left with other rights is unlinked, not truncated:
// whoever opened it then reads nothing of this run.
void dropOldLogWithOtherRights(const std::string& name) {
  const std::string path = toDiskPath(name);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      (info.st_mode & 07777) != kUserOnlyRights)
    static_cast<void>(unlink(path.c_str()) == 0);  // else it is truncated, and closed to new readers
}

}  // namespace

Logger::Logger() : fileName(makeLogFileName()) {
  std::string computer = computerName();
  std::string user = userName();
  dropOldLogWithOtherRights(fileName);
  file = new DiskFile(fileName, DiskFile::MODE_WRITE | DiskFile::MODE_PRIVATE);
  if (!file->bOk) {
    delete file;
    file = nullptr;
    return;
  }
  log("Application: %s version %s", getGameShortName().c_str(), kGameVersionText);
  log("Executing %s->%s->%s", computer.c_str(), user.c_str(), getExecutablePath().c_str());
  log("Current directory: %s", getCurrentDirectory().c_str());
  for (const std::string& argument : keptCommandLineArguments())
    log("Command-line parameter: [%s]", argument.c_str());
  log("Log file: %s", fileName.c_str());
  log("Log date: %s UTC", formatTimestamp(static_cast<int64_t>(time(nullptr))).c_str());
}

Logger::~Logger() { delete file; }

QOV_IMPLEMENT_GETCLASS(Logger, void, "Logger");

void Logger::log(const char* format, ...) {
  if (!file) return;
  va_list args;
  va_start(args, format);
  try {
    writeLine(stringFormatV(format, args));
  } catch (const std::bad_alloc&) {
    // No memory for the line: it is lost, and whatever was logging (a shutdown) goes on.
  }
  va_end(args);
}

void Logger::writeLine(const std::string& message) {
  uint32_t now = clock ? clock() : timeGetTime();
  if (lastLineTime != 0 && now != lastLineTime)
    file->writeLine(stringFormat("+%lu\t%s", static_cast<unsigned long>(now - lastLineTime), message.c_str()));
  else
    file->writeLine("\t" + message);
  file->flush();
  lastLineTime = now;
}

void Logger::copyToCrashLog() {
  if (!file) return;
  delete file;
  file = nullptr;
  // The end of the log, through a new file renamed into place (never written through a link).
  std::vector<uint8_t> tail;
  if (DiskFile::readTail(fileName, kCrashLogTailBytes, tail))
    DiskFile::replaceFile(getCrashLogPath(), tail.data(), tail.size(), true);
}

std::string Logger::makeLogFileName() {
  return getAppDataPathNoCreate() + getGameShortName() + ".log";
}

void qovLog(const char* method, const char* format, ...) {
  if (!qov || !qov->logger) return;
  va_list args;
  va_start(args, format);
  try {
    const std::string message = stringFormatV(format, args);
    qov->logger->log("%s(): %s", method, message.c_str());
  } catch (const std::bad_alloc&) {
    // As in Logger::log: the line is lost, the caller goes on.
  }
  va_end(args);
}
