// A desktop session's end as the real game meets it: a hangup (SIGHUP), or the X server going away
// under the game. Either is a close: the settings, the profiles, the high scores and the user
// configuration are saved as at any close, and the lock is given back.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/DesktopGame.h"
#include "e2e/SavedAtClose.h"
#include "e2e/XDesktop.h"
#include "support/RecordFiles.h"

TEST(LogOutTest, HangupOrLostDisplaySavesWhatACloseSavesAndFreesTheLock) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  RecordEngine records;
  for (const bool bDisplayLost : {false, true}) {
    SCOPED_TRACE(bDisplayLost ? "X server gone" : "SIGHUP");
    XDesktop desktop;
    ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
    DesktopGame game;
    const pid_t running = game.start(desktop);
    ASSERT_TRUE(game.waitForLog("Global initialization complete", 120, running)) << game.log();
    playThroughTwoClockTicks();
    if (bDisplayLost)
      ASSERT_TRUE(desktop.endServer());
    else
      kill(running, SIGHUP);
    EXPECT_EQ(GameFolder::waitExit(running, 60), 0) << game.errors();
    EXPECT_TRUE(lockIsFree(game));

    const std::string log = game.log();
    if (bDisplayLost) {
      EXPECT_NE(log.find("WARNING: The display is gone; saving and leaving."), std::string::npos) << log;
      EXPECT_NE(log.find("WMhooks::onDisplayLost(): Saved."), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << log;
    }
    EXPECT_EQ(missingFromClose(game), "") << game.log();
  }
}
