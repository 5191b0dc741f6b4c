#pragma once
// The real game on an X server of the test's own: a copy of the executable under a name of its
// own in a GameFolder, started with DISPLAY set and its standard error kept in a file.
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

  // tag: names the copy and its folder apart from the other copies a test runs ("host", ...).
  explicit DesktopGame(const std::string& tag = "") : GameFolder(kProgram + tag, tag) {
    // A player who chose English on an earlier start: the flag screen does not ask again.
    std::filesystem::create_directories(dataPath / "3.72");
    std::ofstream(dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\r\ndefaultLanguage=0\r\n";
  }

  pid_t start(const XDesktop& desktop, const std::vector<std::string>& arguments = {}) {
    return GameFolder::start(arguments, 0,
                             {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "PATH=/usr/bin:/bin"},
                             (root / "stderr.txt").string());
  }

  std::string errors() const { return readWholeFile((root / "stderr.txt").string()); }
};
