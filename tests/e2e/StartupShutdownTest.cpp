// Runs the real game executable headless and checks its log and files.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEngine.h"

namespace fs = std::filesystem;

namespace {
const fs::path kBinary = fs::path(QZ5_BINARY_DIR) / "bin" / "qz5";

// A copy of the game in its own folder (the program folder holds the log and the static file).
class GameFolder {
public:
  GameFolder() {
    root = fs::temp_directory_path() / ("qz5_e2e_" + std::to_string(getpid()));
    fs::remove_all(root);
    dataPath = root / "data";
    fs::create_directories(dataPath);
    fs::copy_file(kBinary, root / "qz5");
    fs::copy_file(fs::path(QZ5_SOURCE_DIR) / "QZ5.cfg.static", root / "QZ5.cfg.static");
  }
  ~GameFolder() { fs::remove_all(root); }

  pid_t start(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "U3_APP_DATA_PATH=" + dataPath.string(), "ASAN_OPTIONS=detect_leaks=0",
                                    "HOME=" + root.string()};
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (root / "qz5").string();
    std::vector<std::string> args = arguments;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    return pid;
  }

  // Exit code, or -1 when the process did not end within the limit (it is then killed).
  static int waitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  bool waitForLog(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string log() const { return readWholeFile((root / "QZ5.log").string()); }
  std::string userConfig() const { return readWholeFile((root / "data" / "3.72" / "QZ5.cfg").string()); }

  fs::path root;
  fs::path dataPath;
};
}  // namespace

TEST(StartupShutdownTest, RunsStopsOnRequestAndSavesTheConfiguration) {
  GameFolder game;
  pid_t running = game.start({"-first", "second arg"});
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60)) << game.log();

  // A second copy leaves at once.
  EXPECT_EQ(GameFolder::waitExit(game.start(), 30), 0);
  // "-U3stop" asks the running copy to close.
  EXPECT_EQ(GameFolder::waitExit(game.start({"-U3stop"}), 30), 0);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);

  std::string log = game.log();
  EXPECT_EQ(log.rfind("\tApplication: ", 0), 0u);
  EXPECT_NE(log.find("Command-line parameter: [-first]\r\n"), std::string::npos);
  EXPECT_NE(log.find("Command-line parameter: [second arg]\r\n"), std::string::npos);
  EXPECT_NE(log.find("\tVersion: QovXX build "), std::string::npos);
  EXPECT_NE(log.find("Qov::Qov(): Started."), std::string::npos);
  size_t at = log.find("Qov::~Qov(): Initiating shutdown...");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(log.find("Qov::~Qov(): Rendered ", at), std::string::npos);
  for (int step = 1; step <= 14; ++step) {
    size_t next = log.find("Qov::~Qov(): " + std::to_string(step) + "...", at);
    ASSERT_NE(next, std::string::npos) << step;
    at = next;
  }
  EXPECT_NE(log.find("Qov::~Qov(): Done. Clean exit.", at), std::string::npos);
  for (size_t line = log.find('\n'); line != std::string::npos && line + 1 < log.size(); line = log.find('\n', line + 1))
    EXPECT_TRUE(log[line + 1] == '\t' || log[line + 1] == '+') << log.substr(line + 1, 40);

  std::string config = game.userConfig();
  for (const char* key : {"[Qov]", "warning=Do NOT modify this file unless you are explicitly instructed to do so!",
                          "debugLevel=0", "debugCode=1", "maxFrameDuration=0.5", "defaultLanguage=-1",
                          "bTickWhilePaused=No"})
    EXPECT_NE(config.find(key), std::string::npos) << key << "\n" << config;
}

TEST(StartupShutdownTest, MalformedUserConfigurationFallsBackToDefaults) {
  GameFolder game;
  fs::create_directories(game.root / "data" / "3.72");
  std::ofstream(game.root / "data" / "3.72" / "QZ5.cfg", std::ios::binary) << "\x01\x02garbage\n[Qov\nmaxFrameDuration=abc\n=\n";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos);
  EXPECT_NE(game.userConfig().find("debugCode=1"), std::string::npos);
}

// The data folder cannot be made (its parent is a file, which stops root too): the game still
// runs, and at shutdown reports the configuration it could not write.
TEST(StartupShutdownTest, UnusableDataFolderNeitherCrashesNorHangs) {
  GameFolder game;
  std::ofstream(game.root / "blocker") << "a file, not a folder";
  game.dataPath = game.root / "blocker" / "data";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  const std::string log = game.log();
  EXPECT_NE(log.find("WARNING: Could not write '" + (game.dataPath / "3.72" / "QZ5.cfg").string() + "'."),
            std::string::npos) << log;
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos) << log;
}

TEST(StartupShutdownTest, MissingStaticFileOrKeyIsFatal) {
  {
    GameFolder game;
    fs::remove(game.root / "QZ5.cfg.static");
    EXPECT_EQ(GameFolder::waitExit(game.start(), 60), 255);
    EXPECT_EQ(game.log().find("Qov::Qov(): Started."), std::string::npos);
    EXPECT_NE(game.log().find("File './QZ5.cfg.static' does not exist."), std::string::npos) << game.log();
  }
  {
    GameFolder game;
    std::ofstream(game.root / "QZ5.cfg.static", std::ios::binary)
        << "[Language]\r\nbMultilanguage=No\r\nsingleLanguage=9\r\n[Graphics]\r\nditherDepth=16\r\n"
           "[Input]\r\nhardwareMouseScaling=1.0\r\n";
    EXPECT_EQ(GameFolder::waitExit(game.start(), 60), 255);
    EXPECT_NE(game.log().find("Key 'bHoliday' could not be found in section 'Edition'."), std::string::npos)
        << game.log();
  }
}
