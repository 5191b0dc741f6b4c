// The device of a full-screen window on a desktop of its own (Xvfb with openbox) while the window
// is in the background: another window has the focus, the window is minimised, or SDL minimises
// it when the focus goes. A GL context outlives all of these, so the device is never lost: it
// tests ready, resets, draws and presents as in the foreground.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "e2e/XDesktop.h"
#include "support/D3DTestDevice.h"
#include "support/TestEngine.h"

namespace {

constexpr int BACK_W = 64, BACK_H = 48;
constexpr int WINDOW_WAIT = 20;  // seconds the window manager may take to answer

// SDL video on the test's X server for the scope. Whatever driver ran before (the tests'
// offscreen one) comes back with the next window made after it.
class X11Video {
public:
  explicit X11Video(const std::string& display) : driver("SDL_VIDEODRIVER", "x11"), xDisplay("DISPLAY", display) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  ~X11Video() {
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

private:
  ScopedEnvironment driver, xDisplay;
};

bool waitForWindowState(SDL_Window* window, const std::function<bool(Uint32 flags)>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WINDOW_WAIT);
  while (std::chrono::steady_clock::now() < deadline) {
    SDL_PumpEvents();
    if (condition(SDL_GetWindowFlags(window))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
bool hasInputFocus(Uint32 flags) { return (flags & SDL_WINDOW_INPUT_FOCUS) != 0; }
bool isMinimised(Uint32 flags) { return (flags & SDL_WINDOW_MINIMIZED) != 0; }

class D3DDeviceBackgroundTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdpyinfo", "xprop"})
      if (!XDesktop::hasProgram(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(desktop.start(true)) << "no free X display with a window manager (QZ5_TEST_X_DISPLAYS)";
    video.emplace(desktop.display);
    t.emplace(BACK_W, BACK_H);
    ASSERT_NE(nullptr, t->device) << "no GL device on " << desktop.display;
    window = static_cast<SDL_Window*>(D3D8Display::sdlWindow(t->window));
    other = SDL_CreateWindow("other", 0, 0, 200, 100, 0);
    ASSERT_NE(nullptr, other) << SDL_GetError();
    fullScreen = D3DTestDevice::parameters(BACK_W, BACK_H);
    fullScreen.Windowed = FALSE;
    ASSERT_EQ(D3D_OK, t->device->Reset(&fullScreen));
    SDL_ShowWindow(window);
    bringToFront(window);
  }
  void TearDown() override {
    if (other) SDL_DestroyWindow(other);
    t.reset();
    video.reset();
  }

  void bringToFront(SDL_Window* w) {
    SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
    ASSERT_TRUE(waitForWindowState(w, hasInputFocus)) << SDL_GetWindowTitle(w) << " never got the focus";
  }
  // The other window takes the focus; the device's window loses it.
  void lookAway() {
    bringToFront(other);
    ASSERT_TRUE(waitForWindowState(window, [](Uint32 flags) { return !hasInputFocus(flags); }));
  }

  // The device works as in the foreground: ready, a frame in a new colour drawn and presented,
  // and a reset taken.
  void expectDrawing(uint32_t color) {
    EXPECT_EQ(D3D_OK, t->device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, t->device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0));
    EXPECT_EQ(D3D_OK, t->device->Present(nullptr, nullptr, nullptr, nullptr));
    const std::vector<uint32_t> pixels = t->grab();
    EXPECT_TRUE(colorNear(pixels[(BACK_H / 2) * BACK_W + BACK_W / 2], color));
    EXPECT_EQ(D3D_OK, t->device->Reset(&fullScreen));
    EXPECT_EQ(D3D_OK, t->device->TestCooperativeLevel());
  }

  XDesktop desktop;
  std::optional<X11Video> video;
  std::optional<D3DTestDevice> t;
  SDL_Window* window = nullptr;
  SDL_Window* other = nullptr;
  D3DPRESENT_PARAMETERS fullScreen = {};
};

TEST_F(D3DDeviceBackgroundTest, FullScreenDeviceKeepsDrawingInTheBackground) {
  ASSERT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  expectDrawing(0xFF102030);

  ASSERT_NO_FATAL_FAILURE(lookAway());
  {
    SCOPED_TRACE("another window has the focus");
    expectDrawing(0xFF20C040);
  }

  SDL_MinimizeWindow(window);
  ASSERT_TRUE(waitForWindowState(window, isMinimised));
  {
    SCOPED_TRACE("minimised");
    expectDrawing(0xFFC02040);
  }

  // Some desktops (or a player's SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS) iconify a full-screen window
  // as soon as it loses the focus.
  ASSERT_NO_FATAL_FAILURE(bringToFront(window));
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
  ASSERT_NO_FATAL_FAILURE(lookAway());
  ASSERT_TRUE(waitForWindowState(window, isMinimised));
  {
    SCOPED_TRACE("minimised by SDL on focus loss");
    expectDrawing(0xFF4060E0);
  }

  ASSERT_NO_FATAL_FAILURE(bringToFront(window));
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  expectDrawing(0xFFE0E0E0);
}

}  // namespace
