// The real game started where it cannot show itself, and with close signals the shell left
// ignored.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/DesktopGame.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace {

// A start that cannot show itself ends on its own, in seconds; one that ran on (a headless driver
// nobody asked for, a wait deaf to the missing server) would never end. The bound lies far from
// both, so a starved machine's slow start is no failure.
constexpr int kEndsOnItsOwnWithin = 60;

// A display number that no X server on this machine serves.
std::string absentDisplay() {
  for (int number = 917;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
      return ":" + n;
  }
}

// The signals a process ignores, from its /proc status ("SigIgn:" mask, signal n at bit n - 1).
unsigned long long ignoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

bool ignores(unsigned long long mask, int signal) { return (mask >> (signal - 1)) & 1; }

}  // namespace

// No display to open: the game says which display or driver it tried and what to do, and ends
// at once with the lock free, instead of running on a headless driver nobody asked for.
TEST(NoDisplayStartTest, StartWithoutADisplaySaysSoAndFreesTheLock) {
  const std::string display = absentDisplay();
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::string named;
  } cases[] = {
      {"DISPLAY at a server that is not there", {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY=" + display},
       "DISPLAY=" + display},
      {"no DISPLAY, no WAYLAND_DISPLAY", {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"}, "DISPLAY unset"},
      {"SDL_VIDEODRIVER=x11 without a server", {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display}, "SDL_VIDEODRIVER=x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder game("qz5nodisplay");
    const pid_t pid = game.start({}, 0, c.environment, (game.root / "stderr.txt").string());
    const int code = GameFolder::waitExit(pid, kEndsOnItsOwnWithin);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "still running after " << kEndsOnItsOwnWithin << " s: " << game.log();
    const std::string errors = readWholeFile((game.root / "stderr.txt").string());
    EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    EXPECT_NE(errors.find("display"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    EXPECT_TRUE(lockIsFree(game));
  }
}

// A display without a usable OpenGL driver refuses the GL context: the game names the display
// and the refused request, says what to do and ends with the lock free, in one line that stands
// for Mesa's and Xlib's own reports.
TEST(NoDisplayStartTest, DisplayWithoutOpenGLIsToldAndFreesTheLock) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  GameFolder game("qz5nogl");
  const pid_t pid = game.start({}, 0, {"SDL_VIDEODRIVER", "DISPLAY=" + desktop.display, "LIBGL_DRIVERS_PATH=/nonexistent"},
                               (game.root / "stderr.txt").string());
  const int code = GameFolder::waitExit(pid, kEndsOnItsOwnWithin);
  const std::string errors = readWholeFile((game.root / "stderr.txt").string());
  EXPECT_NE(code, 0) << errors;
  EXPECT_NE(code, -1) << "still running after " << kEndsOnItsOwnWithin << " s: " << errors;
  EXPECT_NE(errors.find("the X server at DISPLAY=" + desktop.display + " refused a request"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("OpenGL driver (LIBGL_DRIVERS_PATH=/nonexistent)"), std::string::npos) << errors;
  // Mesa's and Xlib's own reports are not printed beside it: what Mesa said is in the line.
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
  EXPECT_NE(errors.find("(the OpenGL library said: "), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(game.dataPath / "3.72")) << "a start that made nothing leaves no data folder";
  EXPECT_TRUE(lockIsFree(game));
}

// A display without OpenGL (an X server without GLX, as Xvnc or forwarded X often are) and a
// driver without it (dummy): one line that names the display or driver and OpenGL, exit code 1,
// the lock free; no engine dump, no crash log, and in the log.
TEST(NoDisplayStartTest, DisplayOrDriverWithoutOpenGLIsToldInOneLine) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  desktop.serverOptions = {"-extension", "GLX"};
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  ASSERT_EQ(desktop.run("xdpyinfo -queryExtensions | grep -c GLX"), "0\n") << "the server has no GLX";
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::string named;
  } cases[] = {
      {"X server without GLX", {"SDL_VIDEODRIVER", "DISPLAY=" + desktop.display}, "DISPLAY=" + desktop.display},
      {"SDL_VIDEODRIVER=dummy", {"SDL_VIDEODRIVER=dummy", "DISPLAY"}, "SDL_VIDEODRIVER=dummy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder game("qz5nogl");
    const pid_t pid = game.start({}, 0, c.environment, (game.root / "stderr.txt").string());
    const int code = GameFolder::waitExit(pid, kEndsOnItsOwnWithin);
    const std::string errors = readWholeFile((game.root / "stderr.txt").string());
    EXPECT_EQ(code, 1) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    EXPECT_NE(errors.find(c.named + " has no OpenGL"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("D3DERR"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(game.dataPath / "3.72" / "crash.QZ5.log")) << "not a crash";
    EXPECT_NE(game.log().find(c.named + " has no OpenGL"), std::string::npos) << game.log();
    EXPECT_EQ(game.log().find("Forced exit."), std::string::npos) << game.log();
    EXPECT_TRUE(lockIsFree(game));
  }
}

// Started with SIGHUP ignored (nohup, a shell's background job), the game keeps it ignored and
// runs on after one; its own close signals still close it.
TEST(NoDisplayStartTest, IgnoredHangupStaysIgnored) {
  GameFolder game;
  const pid_t pid = game.start({}, 0, {std::string(TEST_STOP_VARIABLE) + "=first-frame"}, "",
                               [] { return signal(SIGHUP, SIG_IGN) != SIG_ERR; });
  ASSERT_TRUE(GameFolder::waitStopped(pid, 180)) << game.log();
  const unsigned long long ignored = ignoredSignals(pid);
  EXPECT_TRUE(ignores(ignored, SIGHUP)) << std::hex << ignored;
  EXPECT_FALSE(ignores(ignored, SIGTERM)) << std::hex << ignored;
  EXPECT_FALSE(ignores(ignored, SIGINT)) << std::hex << ignored;
  kill(pid, SIGHUP);
  kill(pid, SIGCONT);
  // A hang-up taken as a close would end the game before its first frame loads anything.
  EXPECT_TRUE(game.waitForLog("Creating stream for", 60, pid)) << game.log();
  EXPECT_EQ(game.log().find("Initiating shutdown"), std::string::npos) << game.log();
  kill(pid, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(pid, 60), 0);
  EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos) << game.log();
}
