#include "engine/Console.h"

#include <cstdarg>

#include "engine/Logger.h"
#include "engine/Qov.h"

QOV_IMPLEMENT_CLASS(Console, QovBase, "Console");

Console::Console() : bEnabled(qov && !qov->bDebugLocked) { qovLog("Console::Console", "Starting console..."); }

Console::~Console() = default;

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = stringFormatV(format, args);
  va_end(args);
  bool bFollow = scrollLine == int32_t(lines.size()) - 1;
  lines.push_back(line);
  if (qov && qov->logger) qov->logger->log("> %s", line.c_str());
  if (bFollow) ++scrollLine;
}

void Console::tick(double, double) {}

void Console::render() {}

void Console::executeCommand(const std::string&) {}
