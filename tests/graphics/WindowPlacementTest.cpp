// The game's window on a real X display: an Xvfb server started for the test, and this program
// run again in a child process with DISPLAY and SDL's x11 driver (SDL's video driver is chosen
// once per process, and the other tests here use the offscreen one). The child's test exists only
// in the child (a variable of its environment registers it), so it is none of the program's own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/QovGraphics.h"
#include "platform/win32/Win32WindowSDL.h"
#include "support/DieWithTheTest.h"
#include "support/TestEngine.h"

namespace {

const char* const CHILD_VARIABLE = "QZ5_WINDOW_PLACEMENT_CHILD";
constexpr int TIMEOUT_MS = 300000;  // far beyond a start on a starved machine

std::string findProgram(const char* name) {
  const char* path = getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Reads from fd until EOF or `until` appears in what was read, for at most timeoutMs.
std::string readUntil(int fd, int timeoutMs, const char* until) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (until && text.find(until) != std::string::npos) break;
  }
  return text;
}

// A process of ours, started with its output on a pipe; killed if still running at the end, and
// with the test program.
struct Child {
  pid_t pid = -1;
  int output = -1;

  // The environment is this process's with `overrides` (NAME=value) replacing or adding entries.
  bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& overrides,
             bool bDisplayFd) {
    std::vector<std::string> environment = overrides;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      bool bReplaced = std::any_of(overrides.begin(), overrides.end(), [&](const std::string& o) {
        return entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
      });
      if (!bReplaced) environment.push_back(entry);
    }
    std::vector<char*> argv, envp;  // made before fork: the child only calls exec
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;  // dup2 gives the child its copy without the flag
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      if (!dieWithTheTest(parent)) _exit(127);
      dup2(fds[1], bDisplayFd ? 3 : STDOUT_FILENO);
      if (!bDisplayFd) dup2(fds[1], STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(fds[1]);
    output = fds[0];
    return true;
  }
  int finish(bool bKill) {
    int status = -1;
    if (pid > 0) {
      if (bKill) kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    }
    if (output >= 0) close(output);
    pid = -1;
    output = -1;
    return status;
  }
  ~Child() {
    if (pid > 0) finish(true);
  }
};

TEST(WindowPlacementTest, WindowOpensAtTheMatchedSizeUnderXvfb) {
  std::string xvfb = findProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: no X display to open the window on";
  // -displayfd: the server takes a free display number and writes it to fd 3 once it accepts clients.
  Child server;
  ASSERT_TRUE(server.start({xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, true));
  std::string display = readUntil(server.output, 120000, "\n");
  ASSERT_NE(std::string::npos, display.find('\n')) << "Xvfb did not report a display in time";
  display.erase(display.find('\n'));

  Child test;
  ASSERT_TRUE(test.start({std::filesystem::read_symlink("/proc/self/exe").string(),
                          "--gtest_filter=WindowPlacementChild.*"},
                         {"DISPLAY=:" + display, "SDL_VIDEODRIVER=x11", std::string(CHILD_VARIABLE) + "=1"}, false));
  std::string output = readUntil(test.output, TIMEOUT_MS, nullptr);
  int status = test.finish(false);
  server.finish(true);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
}

// The test of the child above.
class WindowPlacementChild : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "QZ5WindowPlacement";
    ASSERT_NE(0, RegisterClassExA(&windowClass));
    window = CreateWindowExA(0, "QZ5WindowPlacement", "QZ5", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 50, 50, 100,
                             100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    t.engine->hWindowHandle = window;
  }
  void TearDown() override {
    graphics.reset();
    t.engine->pQovGraphics = nullptr;
    if (window) DestroyWindow(window);
  }

  void open(int width, int height, bool bFullScreen) {
    graphics.reset();
    t.engine->config->setInt("QovGraphics", "screenWidth", width);
    t.engine->config->setInt("QovGraphics", "screenHeight", height);
    t.engine->config->setBool("QovGraphics", "bFullScreen", bFullScreen);
    graphics = std::make_unique<QovGraphics>();
    t.engine->pQovGraphics = graphics.get();
  }

  // The window's client size once the X server has applied it (bounded wait on its events).
  std::pair<int, int> clientSize(int expectWidth, int expectHeight) {
    SDL_Window* sdl = sdlWindowOf(window);
    int w = 0, h = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      SDL_PumpEvents();
      SDL_GetWindowSize(sdl, &w, &h);
      if (w == expectWidth && h == expectHeight) break;
      SDL_WaitEventTimeout(nullptr, 50);
    } while (std::chrono::steady_clock::now() < deadline);
    return {w, h};
  }

  TestEngine t;
  HWND window = nullptr;
  std::unique_ptr<QovGraphics> graphics;
};

class WindowedAndFullScreen : public WindowPlacementChild {
  void TestBody() override;
};

[[maybe_unused]] const bool bChildTestRegistered =
    getenv(CHILD_VARIABLE) && ::testing::RegisterTest("WindowPlacementChild", "WindowedAndFullScreen", nullptr,
                                                      nullptr, __FILE__, __LINE__,
                                                      []() -> WindowPlacementChild* { return new WindowedAndFullScreen; });

void WindowedAndFullScreen::TestBody() {
  open(800, 600, false);
  EXPECT_FALSE(graphics->bFullScreen);
  ASSERT_EQ(800, graphics->screenWidth);
  ASSERT_EQ(600, graphics->screenHeight);
  EXPECT_EQ(std::make_pair(800, 600), clientSize(800, 600));
  EXPECT_FALSE(SDL_GetWindowFlags(sdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN);

  // Full screen draws the 4:3 picture asked for, which the desktop offers (Xvfb: a 1024 x 768
  // screen of one mode), into a window that covers the desktop.
  open(800, 600, true);
  ASSERT_TRUE(graphics->bFullScreen);
  EXPECT_EQ(std::make_pair(800, 600), std::make_pair(graphics->screenWidth, graphics->screenHeight));
  SDL_DisplayMode desktop;
  ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &desktop));
  EXPECT_EQ(std::make_pair(desktop.w, desktop.h), clientSize(desktop.w, desktop.h));
  EXPECT_TRUE(SDL_GetWindowFlags(sdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN);
  std::string log = t.logText();
  EXPECT_NE(std::string::npos, log.find("Best mode found")) << log;
}

}  // namespace
