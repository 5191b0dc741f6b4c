// Test servers that were killed (an interrupted test run) leave their display locks and sockets
// behind: the default range :141 to :149 full of them must not keep the next run's desktops from
// starting, while a display that a live process holds stays untouched. Each case runs in a child
// in mount and network namespaces of its own, with an empty /tmp, so that the machine's real X
// servers and their files are neither seen nor touched.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/ChildCase.h"
#include "e2e/DesktopGame.h"
#include "e2e/PrivateMounts.h"
#include "e2e/WestonDesktop.h"
#include "e2e/XDesktop.h"
#include "e2e/XDisplayFiles.h"
#include "support/DieWithTheTest.h"
#include "support/GameFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCaseSeconds = 600;

// The build and the sources, where they lie under /tmp (a clone made there), stay where they are
// in a /tmp of the case's own: each one's top folder there is bound from the /tmp it hides, reached
// through a descriptor opened before.
bool keepFoldersUnderTmp(int hiddenTmp) {
  std::vector<fs::path> kept;
  for (const fs::path& folder : {fs::path(QZ5_BINARY_DIR), fs::path(QZ5_SOURCE_DIR)}) {
    const fs::path relative = fs::weakly_canonical(folder).lexically_relative("/tmp");
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") continue;
    const fs::path top = fs::path("/tmp") / *relative.begin();
    if (std::find(kept.begin(), kept.end(), top) != kept.end()) continue;
    const std::string hidden = "/proc/self/fd/" + std::to_string(hiddenTmp) + "/" + relative.begin()->string();
    std::error_code error;
    fs::create_directories(top, error);
    if (mount(hidden.c_str(), top.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    kept.push_back(top);
  }
  return true;
}

// Runs the body in a child with a /tmp and a network of its own (the abstract X sockets belong to
// the network namespace); its exit code as runChildCase gives it (2: no namespaces).
int inPrivateTmp(const std::function<void()>& body) {
  return runChildCase(body, kCaseSeconds, [] {
    bool bReady = PrivateMounts::enter() && unshare(CLONE_NEWNET) == 0;
    const int hiddenTmp = bReady ? open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    bReady = hiddenTmp >= 0 && mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0 &&
             keepFoldersUnderTmp(hiddenTmp) && mkdir("/tmp/.X11-unix", 0700) == 0 && chmod("/tmp/.X11-unix", 01777) == 0;
    if (!bReady) std::printf("no /tmp and network of its own: %s\n", std::strerror(errno));
    if (hiddenTmp >= 0) close(hiddenTmp);
    return bReady;
  });
}

// Xvfb on each display, killed (SIGKILL) once it listens: its lock and socket stay behind, as an
// interrupted run leaves them. bKeepRunning: the servers run on, and only their locks go.
void killedServers(const std::vector<int>& displays, bool bKeepRunning = false) {
  std::vector<pid_t> servers;
  for (int display : displays) {
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server == 0) {
      const int nowhere = open("/dev/null", O_WRONLY);
      const std::string name = ":" + std::to_string(display);
      if (dieWithTheTest(parent) && dup2(nowhere, 1) == 1 && dup2(nowhere, 2) == 2)
        execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    servers.push_back(server);
  }
  for (size_t i = 0; i < displays.size(); ++i) {
    const std::string lock = XDisplayFiles::lockPath(displays[i]), socket = XDisplayFiles::socketPath(displays[i]);
    // The server listens on its abstract name before it makes the socket's file: both, or a kill
    // can come between them.
    ASSERT_TRUE(XDesktop::poll(120, [&] {
      return XDisplayFiles::lockHolder(lock) == servers[i] && fs::exists(socket) && XDisplayFiles::isListening(socket);
    }, servers[i])) << "Xvfb :" << displays[i] << " did not come up within 120 s";
    if (bKeepRunning) {
      ASSERT_EQ(unlink(lock.c_str()), 0);
      continue;
    }
    kill(servers[i], SIGKILL);
    waitpid(servers[i], nullptr, 0);
    ASSERT_TRUE(fs::exists(lock) && fs::exists(socket))
        << "Xvfb :" << displays[i] << " left no lock and socket";
  }
}

// A display lock with the text, as X servers write theirs: "%10d\n" with the server's pid.
void writeLock(int display, const std::string& text) {
  std::ofstream lock(XDisplayFiles::lockPath(display));
  lock << text;
  ASSERT_TRUE(lock.flush()) << XDisplayFiles::lockPath(display);
}
std::string lockText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", int(pid));
  return text;
}

std::vector<int> displaysFrom(int first, int last) {
  std::vector<int> displays;
  for (int display = first; display <= last; ++display) displays.push_back(display);
  return displays;
}

// The game reaches its loop on the desktop, shows its window there and ends cleanly at a SIGTERM.
void gameRunsOn(const XDesktop& desktop) {
  DesktopGame game;
  const pid_t running = game.start(desktop);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 180, running)) << game.errors() << game.log();
  EXPECT_TRUE(XDesktop::poll(60, [&] { return desktop.window(DesktopGame::kTitle).bViewable; }, running))
      << "no window on " << desktop.display;
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0) << game.errors();
}

}  // namespace

// Every display of the default range left by killed servers: a desktop starts on the first, with
// Xvfb (and the game runs there) and with Xvnc. Displays held by a live process are passed over
// and their files kept: a lock naming a running process, a socket that a server listens on
// without a lock, and a lock that cannot be read yet (one being written).
TEST(LeftoverDisplayTest, StaleDisplaysOfTheDefaultRangeAreTakenAndHeldOnesKept) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xwininfo", "xprop"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  if (const std::string problem = PrivateMounts::problem(); !problem.empty()) GTEST_SKIP() << problem;
  struct Row {
    const char* what;
    std::vector<std::string> server;  // empty: XDesktop's own (Xvfb)
    bool bHeld;                       // :141 to :143 are held
    std::string display;              // where the desktop comes up
    bool bGame;
  };
  const Row rows[] = {
      {"killed servers on :141 to :149, Xvfb", {}, false, ":141", true},
      {"killed servers on :141 to :149, Xvnc",
       {"Xvnc", "-geometry", "1024x768", "-depth", "24", "-SecurityTypes", "None", "-rfbport", "-1"}, false, ":141",
       false},
      {":141 to :143 held, killed servers on :144 to :149", {}, true, ":144", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.server.empty() && !XDesktop::hasProgram(row.server.front())) continue;
    const int code = inPrivateTmp([&] {
      unsetenv("QZ5_TEST_X_DISPLAYS");
      const pid_t running = getpid();
      if (row.bHeld) {
        writeLock(141, lockText(running));
        killedServers({142}, true);
        writeLock(143, "");  // being written
      }
      killedServers(displaysFrom(row.bHeld ? 144 : 141, 149));
      if (::testing::Test::HasFailure()) return;
      XDesktop desktop;
      if (!row.server.empty()) desktop.server = row.server;
      ASSERT_TRUE(desktop.start(false)) << "no X display of :141 to :149 was taken";
      EXPECT_EQ(desktop.display, row.display);
      EXPECT_EQ(desktop.run("xdpyinfo >/dev/null 2>&1; echo $?"), "0\n");
      if (row.bHeld) {
        EXPECT_EQ(XDisplayFiles::lockHolder(XDisplayFiles::lockPath(141)), running) << "a live process's lock";
        EXPECT_TRUE(XDisplayFiles::isListening(XDisplayFiles::socketPath(142))) << "a live server's socket";
        EXPECT_TRUE(fs::exists(XDisplayFiles::socketPath(142)));
        EXPECT_TRUE(fs::exists(XDisplayFiles::lockPath(143))) << "a lock being written";
      }
      if (row.bGame) gameRunsOn(desktop);
    });
    EXPECT_EQ(code, 0) << "the case's failures are above (2: no namespaces, -1: not done in " << kCaseSeconds << " s)";
  }
}

// Weston's Xwayland takes the first display from :0 on: with killed servers' files on :0 to :2
// it still comes up and answers.
TEST(LeftoverDisplayTest, WestonComesUpOverStaleDisplays) {
  for (const char* tool : {"weston", "Xwayland", "Xvfb", "xdpyinfo", "xprop"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  if (const std::string problem = PrivateMounts::problem(); !problem.empty()) GTEST_SKIP() << problem;
  const int code = inPrivateTmp([] {
    killedServers({0, 1, 2});
    if (::testing::Test::HasFailure()) return;
    WestonDesktop session;
    ASSERT_TRUE(session.start()) << session.problem;
    EXPECT_EQ(session.xDisplay, ":0");
  });
  EXPECT_EQ(code, 0) << "the case's failures are above (2: no namespaces, -1: not done in " << kCaseSeconds << " s)";
}
