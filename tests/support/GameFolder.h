#pragma once
// A copy of the game executable under a name of its own in a temporary folder of its own (the
// program folder holds the log and the static configuration), started headless with its data
// folder beside it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEngine.h"

class GameFolder {
public:
  GameFolder() {
    namespace fs = std::filesystem;
    const fs::path binary = fs::path(QZ5_BINARY_DIR) / "bin";
    root = fs::temp_directory_path() / ("qz5_game_" + std::to_string(getpid()));
    fs::remove_all(root);
    dataPath = root / "data";
    fs::create_directories(dataPath);
    // A program name of its own: another copy of the game on the machine is not this one.
    program = (root / ("qz5e2e" + std::to_string(getpid()))).string();
    fs::copy_file(binary / "qz5", program);
    fs::copy_file(fs::path(QZ5_SOURCE_DIR) / "QZ5.cfg.static", root / "QZ5.cfg.static");
    for (const char* archive : {"QZ5.dat", "QZ5.dat.1250"}) fs::create_symlink(binary / archive, root / archive);
  }
  ~GameFolder() { std::filesystem::remove_all(root); }

  pid_t start(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "U3_APP_DATA_PATH=" + dataPath.string(), "ASAN_OPTIONS=detect_leaks=0",
                                    "HOME=" + root.string()};
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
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

  // Polls the log for the text; false when the limit passed or the program ended first.
  bool waitForLog(const std::string& text, int seconds, pid_t pid = 0) {
    for (int i = 0; i < seconds * 50; ++i) {
      if (log().find(text) != std::string::npos) return true;
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) return log().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string log() const { return readWholeFile((root / "QZ5.log").string()); }

  std::filesystem::path root;
  std::filesystem::path dataPath;
  std::string program;
};
