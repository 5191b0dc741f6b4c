// The real game reaches its main menu through the start-up screens, a player pressing fire
// through the intro, the maker's logo and the display check (the intro's own ninety seconds are
// ContextIntroTest's), and leaves cleanly from there. On an X server of its own, as a key press
// needs one.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "e2e/DesktopGame.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"

TEST(MainMenuTest, StartupScreensEndInTheMainMenu) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xdotool"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  // English was chosen on an earlier start (else the flag screen waits for a click).
  DesktopGame game;
  pid_t running = game.start(desktop);
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(desktop, game, 120, running)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  const std::string log = game.log();
  const size_t ready = log.find("Global::initPostLoader(): Global initialization complete");
  const size_t menu = log.find(startupSkip::kMainMenu);
  ASSERT_NE(ready, std::string::npos);
  EXPECT_LT(ready, menu);
  EXPECT_NE(log.find("Loader::loadStuff(): Multilanguage mode (0)."), std::string::npos);
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find("Done. Clean exit.", menu), std::string::npos);
}
