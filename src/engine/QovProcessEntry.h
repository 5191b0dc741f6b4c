#pragma once
// One process of the system report's process tree; children are the processes it started.
#include <string>

#include "engine/QovBase.h"
#include "platform/win32/Win32Process.h"

class QovProcessEntry : public QovBase {
public:
  QovProcessEntry();

  // The first entry of this subtree (depth first, this entry first) with the process ID, or null.
  QovProcessEntry* find(DWORD processId);
  // Logs "%s%s %s" (prefix, "|_", file name), then the children one level deeper.
  void dump(const std::string& prefix);

  PROCESSENTRY32 entry = {};
};
