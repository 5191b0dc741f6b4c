#pragma once
// The real game on an X server of the test's own: a copy of the executable under a name of its
// own in a GameFolder, started with DISPLAY set and its standard error kept in a file.
#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/XDesktop.h"
#include "support/GameFolder.h"

class DesktopGame : public GameFolder {
public:
  static constexpr const char* kProgram = "qz5desk";
  static constexpr const char* kTitle = "Glorbix Tamu";

  DesktopGame() : GameFolder(kProgram) {
    // A player who chose English on an earlier start: the flag screen does not ask again.
    std::filesystem::create_directories(dataPath / "3.72");
    std::ofstream(dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\r\ndefaultLanguage=0\r\n";
  }

  pid_t start(const XDesktop& desktop, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> env = {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                    "U3_APP_DATA_PATH=" + dataPath.string(), "ASAN_OPTIONS=detect_leaks=0",
                                    "HOME=" + root.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = (root / program).string();
    std::vector<std::string> args = arguments;
    argv.push_back(path.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errors = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) started.push_back(pid);
    return pid;
  }

  std::string errors() const { return readWholeFile((root / "stderr.txt").string()); }
};
