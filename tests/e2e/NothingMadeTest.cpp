// Runs of the real game that make nothing leave nothing behind: -U3stop for a user who never
// played, and a start that cannot open a display, make no data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/DesktopGame.h"
#include "support/GameFolder.h"

namespace {
namespace fs = std::filesystem;

// Every path under the folder, for a message.
std::string listing(const fs::path& folder) {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) text += entry.path().string() + "\n";
  return text;
}
}  // namespace

// A new user's home (HOME, no XDG_DATA_HOME, no U3_APP_DATA_PATH) and a U3_APP_DATA_PATH that
// holds no data folder yet: the run ends as it should and the folder is as empty as before.
TEST(NothingMadeTest, StopRequestAndStartWithoutADisplayMakeNoDataFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int code;
    std::string said;
  } cases[] = {
      {"-U3stop", {"-U3stop"}, {}, 1, "no running copy found."},
      {"start without a display", {}, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}, 1, "no display could be opened"},
  };
  for (const Case& c : cases)
    for (bool bHome : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (bHome ? " in a new home" : " with U3_APP_DATA_PATH"));
      GameFolder game("qz5nothing");
      const fs::path home = game.root / "home";
      fs::create_directory(home);
      std::vector<std::string> environment = c.environment;
      if (bHome) environment.insert(environment.end(), {"U3_APP_DATA_PATH", "XDG_DATA_HOME", "HOME=" + home.string()});
      const pid_t pid = game.start(c.arguments, 0, environment, (game.root / "stderr.txt").string());
      EXPECT_EQ(GameFolder::waitExit(pid, 30), c.code);
      const std::string errors = readWholeFile((game.root / "stderr.txt").string());
      EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
      EXPECT_TRUE(fs::is_empty(bHome ? home : game.dataPath)) << listing(bHome ? home : game.dataPath);
    }
}
