// The real game, headless, reaches its main menu once the start-up screens have run their
// course, and leaves cleanly from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/GameFolder.h"

TEST(MainMenuTest, StartupScreensEndInTheMainMenu) {
  GameFolder game;
  // English was chosen on an earlier start (else the flag screen waits for a click).
  std::filesystem::create_directories(game.dataPath / "3.72");
  std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\r\ndefaultLanguage=0\r\n";
  pid_t running = game.start();
  // Display check, maker logo and the 90-second intro come first.
  ASSERT_TRUE(game.waitForLog("ContextMain::onEnter(): Main menu.", 300, running)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  const std::string log = game.log();
  const size_t ready = log.find("Global::initPostLoader(): Global initialization complete");
  const size_t menu = log.find("ContextMain::onEnter(): Main menu.");
  ASSERT_NE(ready, std::string::npos);
  EXPECT_LT(ready, menu);
  EXPECT_NE(log.find("Loader::loadStuff(): Multilanguage mode (0)."), std::string::npos);
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find("Done. Clean exit.", menu), std::string::npos);
}
