/*
 * Searches and logs a tree of processes depth first, each parent before its children; every child
 * must itself be a QovProcessEntry, as the casts are unchecked.
 */
#include "engine/QovProcessEntry.h"

#include "engine/Logger.h"

QovProcessEntry::QovProcessEntry() {
  // Windows' process enumeration fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(PROCESSENTRY32);
}

QovProcessEntry* QovProcessEntry::find(DWORD processId) {
  if (entry.th32ProcessID == processId) return this;
  for (BasicLink* child = firstChild; child; child = child->next)
    if (QovProcessEntry* found = static_cast<QovProcessEntry*>(child)->find(processId)) return found;
  return nullptr;
}

void QovProcessEntry::dump(const std::string& prefix) {
  qovLog("QovProcessEntry::dump", "%s%s %s", prefix.c_str(), "|_", entry.szExeFile);
  // The bar carries the line down to this entry's next sibling; a last child needs only blanks.
  std::string childPrefix = prefix + (next ? "| " : "  ");
  for (BasicLink* child = firstChild; child; child = child->next)
    static_cast<QovProcessEntry*>(child)->dump(childPrefix);
}
