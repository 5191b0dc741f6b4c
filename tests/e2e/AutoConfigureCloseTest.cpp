// A close while the start's display test (the auto-configure screen) runs: the configuration is
// saved with the texel alignment the game had, not with the zeroed one the test works with.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

TEST(AutoConfigureCloseTest, ACloseDuringTheDisplayTestKeepsTheTexelAlignment) {
  GameFolder game;
  const std::filesystem::path config = game.dataPath / "3.72" / "QZ5.cfg";
  std::filesystem::create_directories(config.parent_path());
  std::ofstream(config, std::ios::binary) << "[Qov]\r\ndefaultLanguage=0\r\n[QovGraphics]\r\ntexelAlignment.x=0.25\r\n"
                                             "texelAlignment.y=-0.75\r\ntexelAlignment.z=0.125\r\n";
  // Before the screen's third frame, which zeroes the alignment; the close comes before the fourth,
  // which would find one.
  const pid_t running = game.start({}, 0, {std::string(TEST_STOP_VARIABLE) + "=screen:ContextAutoConfigure:3"});
  ASSERT_TRUE(GameFolder::waitStopped(running, 180)) << game.log();
  // To the main thread, which draws the frame it stopped before and then takes the close.
  syscall(SYS_tgkill, running, running, SIGTERM);
  kill(running, SIGCONT);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);

  const std::string log = game.log();
  EXPECT_NE(log.find("Zeroing texel alignment."), std::string::npos) << log;
  EXPECT_EQ(log.find("Best intensity"), std::string::npos) << "the display test finished: " << log;
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos) << log;
  const std::string saved = readWholeFile(config.string());
  EXPECT_NE(saved.find("\r\ntexelAlignment.x=0.25000000\r\ntexelAlignment.y=-0.75000000\r\n"
                       "texelAlignment.z=0.12500000\r\n"),
            std::string::npos)
      << saved;
}
