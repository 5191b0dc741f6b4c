// The test desktop's own waits end on a server that does not answer: a command on a stopped X
// server is given up on at its limit, and ending the stopped server does not wait on it for ever.
// In a child, so that a wait without a bound fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/ChildCase.h"
#include "e2e/XDesktop.h"

TEST(DesktopWaitTest, AStoppedServerHoldsNeitherACommandNorItsEnd) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  const int code = runChildCase(
      [] {
        XDesktop desktop;
        ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
        ASSERT_TRUE(desktop.stopServer(true));
        EXPECT_EQ(XDesktop::runOn(desktop.display, "xdpyinfo >/dev/null 2>&1; echo $?", 2), "")
            << "xdpyinfo cannot have been answered";
        EXPECT_TRUE(desktop.endServer());
      },
      120);
  EXPECT_EQ(code, 0) << "the case's failures are above (-1: it did not end within 120 s)";
}
