// Warnings about received datagrams are rate-limited: per source address and in total per
// window, with one line that counts what was held back.
#include "net/NetWarnings.h"

#include <gtest/gtest.h>

#include "support/RecordFiles.h"
#include "support/TestEngine.h"

namespace {
int admitted(NetWarnings& w, NetAddress from, int times, double now) {
  int n = 0;
  for (int i = 0; i < times; i++) n += w.admit(from, now) ? 1 : 0;
  return n;
}
}  // namespace

TEST(NetWarningsTest, EachSourceGetsItsLinesPerWindow) {
  TestEngine engine;
  NetWarnings w;
  const NetAddress a(0x0A000001, 1000), samePeerOtherPort(0x0A000001, 2000), b(0x0A000002, 1000);
  EXPECT_EQ(admitted(w, a, 100, 1.0), NetWarnings::LINES_PER_SOURCE);
  EXPECT_EQ(admitted(w, samePeerOtherPort, 5, 1.5), 0) << "ports share their address's budget";
  EXPECT_EQ(admitted(w, b, 3, 2.0), 3);
  EXPECT_EQ(countOf(engine.logText(), "not logged"), 0u);
  // The next window: the count of what was held back, and a fresh budget.
  EXPECT_TRUE(w.admit(a, 1.0 + NetWarnings::WINDOW));
  EXPECT_NE(engine.logText().find("WARNING: 95 more warnings about received data were not logged."), std::string::npos);
}

TEST(NetWarningsTest, AllSourcesTogetherAreBounded) {
  TestEngine engine;
  NetWarnings w;
  int total = 0;
  for (uint32_t ip = 1; ip <= 1000; ip++) total += admitted(w, NetAddress(0x0B000000 + ip, 7), 3, 0.5);
  EXPECT_EQ(total, NetWarnings::LINES_PER_WINDOW);
}

TEST(NetWarningsTest, DataWithoutASourceIsNotLimited) {
  TestEngine engine;
  NetWarnings w;
  EXPECT_EQ(admitted(w, NetAddress(), 500, 0.0), 500);
}
