#pragma once
// The real game on an X server of the test's own: a copy of the executable under a name of its
// own in a GameFolder, started with DISPLAY set and its standard error kept in a file.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/XDesktop.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/lifetime/InstanceLock.h"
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

  // path: the copy's PATH; errorFile: its standard error, in the folder.
  pid_t start(const XDesktop& desktop, const std::vector<std::string>& arguments = {},
              const std::string& path = "/usr/bin:/bin", const std::string& errorFile = "stderr.txt") {
    return GameFolder::start(arguments, 0, {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "PATH=" + path},
                             (root / errorFile).string());
  }

  std::string errors(const std::string& errorFile = "stderr.txt") const {
    return readWholeFile((root / errorFile).string());
  }

  // A left click at a point of the game's 800 x 600 layout, reached as a mouse reaches it: by
  // relative motion from the top left corner.
  static void click(const XDesktop& desktop, int x, int y) {
    desktop.run(moveFromCorner(desktop, x, y) + " sleep 0.3 mousedown 1 sleep 0.15 mouseup 1");
  }
  // xdotool steps to the top left corner of a full-screen game, then by relative motion to a point
  // of its 800 x 600 layout: the pointer stands where the system pointer does, and the picture
  // may be scaled over a larger screen, between black bars where the screen's aspect differs.
  static std::string moveFromCorner(const XDesktop& desktop, int x, int y) {
    const XDesktop::WindowInfo window = desktop.window(kTitle);
    const int width = window.width > 0 ? window.width : 800, height = window.height > 0 ? window.height : 600;
    const RECT picture = D3D8Display::letterbox(width, height, 800, 600);
    return "xdotool mousemove_relative -- -2000 -2000 sleep 0.2 mousemove_relative " +
           std::to_string(picture.left + x * (picture.right - picture.left) / 800) + " " +
           std::to_string(picture.top + y * (picture.bottom - picture.top) / 600);
  }
};

// Nobody holds the game's running-copy lock (there is none without a data folder): a next start
// would run.
inline bool lockIsFree(const GameFolder& game) {
  if (!std::filesystem::exists(game.dataPath / "3.72")) return true;
  InstanceLock lock;
  return lock.acquire((game.dataPath / "3.72" / "QZ5.lock").string()) == InstanceLock::Result::ACQUIRED;
}
