#pragma once
// A copy of the game executable in a temporary folder of its own (the program folder holds the
// log and the static configuration), started headless with its data folder beside it.
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/DieWithTheTest.h"
#include "support/EditionConfig.h"
#include "support/TestEngine.h"

class GameFolder {
public:
  // name: the copy's file name; by default one of its own, so another copy of the game on the
  // machine is never taken for this one. tag: tells apart the folders of copies that one test
  // runs side by side.
  explicit GameFolder(const std::string& name = "", const std::string& tag = "")
      : program(name.empty() ? "qz5e2e" + std::to_string(getpid()) : name) {
    namespace fs = std::filesystem;
    const fs::path binary = fs::path(QZ5_BINARY_DIR) / "bin";
    root = fs::temp_directory_path() / ("qz5_game_" + std::to_string(getpid()) + tag);
    fs::remove_all(root);
    dataPath = root / "data";
    fs::create_directories(dataPath);
    fs::copy_file(binary / "qz5", root / program);
    fs::copy_file(fs::path(QZ5_SOURCE_DIR) / "QZ5.cfg.static", root / "QZ5.cfg.static");
    for (const char* archive : {"QZ5.dat", "QZ5.dat.1250"}) fs::copy_file(binary / archive, root / archive);
  }
  // A copy still running (a test that failed half-way) is killed, never left behind.
  ~GameFolder() {
    for (pid_t pid : started) {
      if (waitpid(pid, nullptr, WNOHANG) != 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(root);
  }

  // The single-language edition of the given language: the start goes straight to the menus
  // instead of asking for a language first.
  void useSingleLanguageEdition(int language = 0) {
    std::ofstream(root / "QZ5.cfg.static", std::ios::binary | std::ios::trunc) << singleLanguageEditionConfig(language);
  }

  // runAs: a user id other than 0 starts the copy as that user (the caller is root).
  // environment: entries "NAME=value" added to the copy's environment, or replacing the entry of
  // that name; a bare "NAME" takes the entry away. errorFile: a file that receives the copy's
  // standard error (empty: the caller's). beforeExec: runs in the new process before it becomes
  // the game (and before it takes the user id runAs); false ends that process with 127. The copy
  // is killed when the test program ends.
  pid_t start(const std::vector<std::string>& arguments = {}, uid_t runAs = 0,
              const std::vector<std::string>& environment = {}, const std::string& errorFile = "",
              const std::function<bool()>& beforeExec = {}) {
    // At most 25 frames a second, the frame-rate option's lowest: the software renderer draws a
    // copy's frames on the processor, and tests run copies side by side.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "U3_APP_DATA_PATH=" + dataPath.string(), "ASAN_OPTIONS=detect_leaks=0",
                                    "HOME=" + root.string(), "QZ5_TEST_MAX_FPS=25"};
    for (const std::string& entry : environment) setEntry(env, entry);
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = (root / program).string();
    std::vector<std::string> args = arguments;
    argv.push_back(path.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // The copy dies with the test program; a change of user clears that, so it is set again.
      if (dieWithTheTest(parent) && redirectErrors(errorFile) && (!beforeExec || beforeExec()) &&
          (runAs == 0 || (setgroups(0, nullptr) == 0 && setgid(runAs) == 0 && setuid(runAs) == 0)) &&
          dieWithTheTest(parent))
        execve(path.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid > 0) started.push_back(pid);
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

  // Waits until the process stops itself at its test step (QZ5_TEST_STOP_AT); false when it ended
  // first or did not stop within the limit.
  static bool waitStopped(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
      int status = 0;
      const pid_t changed = waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (changed == pid) return WIFSTOPPED(status);
      if (changed < 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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

  std::string program;
  std::vector<pid_t> started;
  std::filesystem::path root;
  std::filesystem::path dataPath;

private:
  // Replaces the entry of the same name, or adds it; a bare name takes it away.
  static void setEntry(std::vector<std::string>& env, const std::string& entry) {
    if (entry.find('=') == std::string::npos) {
      std::erase_if(env, [&](const std::string& e) { return e.compare(0, entry.size() + 1, entry + "=") == 0; });
      return;
    }
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (std::string& e : env)
      if (e.compare(0, name.size(), name) == 0) {
        e = entry;
        return;
      }
    env.push_back(entry);
  }
  // In the forked child: standard error into the file (nothing to do for an empty name).
  static bool redirectErrors(const std::string& errorFile) {
    if (errorFile.empty()) return true;
    const int fd = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && dup2(fd, 2) == 2;
  }
};
