/*
 * Checks the system report the engine writes to its log and the process tree that closes it. One
 * test runs dumpSystemInfo() on a test engine and looks for its lines in the log text. The other
 * builds a small tree by hand, looks entries up by process ID and dumps it. Both dumps are read
 * back through the engine's log, so a TestEngine is set up before either of them runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/QovProcessEntry.h"
#include "support/TestEngine.h"

namespace {

QovProcessEntry* addEntry(QovProcessEntry* parent, DWORD id, const char* name) {
  auto* entry = new QovProcessEntry();
  entry->entry.th32ProcessID = id;
  std::snprintf(entry->entry.szExeFile, sizeof entry->entry.szExeFile, "%s", name);
  parent->appendChild(entry);
  return entry;
}

TEST(QovSystemReportTest, LogsSystemMemoryAndTheProcessTree) {
  TestEngine t;
  t.engine->dumpSystemInfo();
  std::string log = t.logText();
  EXPECT_EQ("Linux", t.engine->osName);
  for (const char* line : {"Qov::dumpSystemInfo(): Operating system version : Linux",
                           "Qov::dumpSystemInfo(): dwMajorVersion: 0000000", "Qov::dumpSystemInfo(): szCSDVersion: ",
                           "Qov::dumpSystemInfo(): Memory information:", "Qov::dumpSystemInfo(): dwMemoryLoad: ",
                           "Qov::dumpSystemInfo(): dwTotalPhys: ", "Qov::dumpSystemInfo(): dwAvailVirtual: ",
                           "Qov::dumpSystemInfo(): Process tree:", "QovProcessEntry::dump(): |_ \r\n",
                           "QovProcessEntry::dump():   |_ ", "test_engine"})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
  EXPECT_LT(log.find("Memory information:"), log.find("Process tree:"));
}

// Depth first, the entry itself first; the dump draws the tree with "| " under entries that
// have a next sibling.
TEST(QovSystemReportTest, ProcessEntryFindAndDump) {
  TestEngine t;
  QovProcessEntry root;
  // No child uses this ID, so find(~0u) can only answer with the root.
  root.entry.th32ProcessID = ~0u;
  QovProcessEntry* init = addEntry(&root, 1, "init");
  QovProcessEntry* shell = addEntry(init, 10, "shell");
  addEntry(shell, 11, "game");
  addEntry(init, 20, "daemon");
  // Shares ID 11 with "game". The search goes root, init, shell, game before it gets here, so
  // find(11) must stop at "game".
  QovProcessEntry* duplicate = addEntry(&root, 11, "later");
  EXPECT_EQ(&root, root.find(~0u));
  EXPECT_EQ(shell, root.find(10));
  EXPECT_EQ("game", std::string(root.find(11)->entry.szExeFile));
  EXPECT_NE(duplicate, root.find(11));
  EXPECT_EQ(nullptr, root.find(99));
  root.dump("");
  std::string log = t.logText();
  // Each level adds two characters. For "game" they are "  " from the root, "| " from init
  // (followed by "later") and "| " from shell (followed by "daemon").
  for (const char* line : {"QovProcessEntry::dump(): |_ \r\n", "QovProcessEntry::dump():   |_ init\r\n",
                           "QovProcessEntry::dump():   | |_ shell\r\n", "QovProcessEntry::dump():   | | |_ game\r\n",
                           "QovProcessEntry::dump():   | |_ daemon\r\n", "QovProcessEntry::dump():   |_ later\r\n"})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
}

}  // namespace
