#include "platform/win32/X11FullScreen.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/X11Calls.h"

namespace {
struct Covering {
  SDL_Window* window;
  SDL_Rect area;
};
std::vector<Covering> coveringWindows;

// How long a window manager may take to hand a withdrawn window back to the root window, and to
// carry out the full-screen hint it lists.
constexpr std::chrono::milliseconds kHandBackLimit{1500};
constexpr std::chrono::milliseconds kHintLimit{2000};
constexpr std::chrono::milliseconds kHandBackStep{20};

// No window manager holds the window: it stands on the root window, and its WM_STATE (which a
// window manager sets on the windows it manages) is missing or says withdrawn.
bool isOnRootUnmanaged(const X11Calls& x) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom state = x.internAtom(x.display, "WM_STATE", True);
  const bool bRead = state != 0 && x.getProperty(x.display, x.window, state, 0, 1, False, state, &type, &format,
                                                  &count, &after, &data) == Success;
  const bool bManaged = bRead && format == 32 && count > 0 && reinterpret_cast<const long*>(data)[0] != WithdrawnState;
  if (data) x.xFree(data);
  return !bManaged && x.parent() == x.root;
}

// A window mapped as a client of a window manager is withdrawn (ICCCM) and waited for until the
// window manager let it go: remapped before that, it would be taken into the frame again.
void withdrawFromTheWindowManager(const X11Calls& x) {
  x.withdraw(x.display, x.window, x.screen);
  x.sync(x.display, False);
  const auto deadline = std::chrono::steady_clock::now() + kHandBackLimit;
  while (!isOnRootUnmanaged(x) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kHandBackStep);
}

// Whether the window manager made the window cover the display by the hint, waited for.
bool isCoveredByTheHint(const X11Calls& x, const SDL_Rect& display) {
  const auto deadline = std::chrono::steady_clock::now() + kHintLimit;
  for (;;) {
    x.sync(x.display, False);
    if (x.coversRectangle(display.x, display.y, display.w, display.h)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kHandBackStep);
  }
}

void setOverrideRedirect(const X11Calls& x, bool on) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = on ? True : False;
  x.changeAttributes(x.display, x.window, CWOverrideRedirect, &attributes);
}

}  // namespace

namespace X11FullScreen {

bool windowManagerHonoursHint(SDL_Window* window) {
  X11Calls x(window);
  if (!x.loaded()) return true;
  return x.rootHasProperty("_NET_SUPPORTING_WM_CHECK") && x.rootListsAtom("_NET_SUPPORTED", "_NET_WM_STATE_FULLSCREEN");
}

void cover(SDL_Window* window) {
  X11Calls x(window);
  SDL_Rect display;
  if (!x.loaded()) return;
  // The monitor the window is on, where the screen spans several; else SDL's display.
  if (!x.monitorOfWindow(display) && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0)
    return;
  // A window manager that lists the hint but carries it out late, otherwise or not at all (fvwm's
  // own settings leave the window in its frame at its first size) is passed over.
  if (!covers(window) && windowManagerHonoursHint(window) && isCoveredByTheHint(x, display)) return;
  if (!covers(window)) {
    if (!isOnRootUnmanaged(x)) withdrawFromTheWindowManager(x);
    x.unmap(x.display, x.window);
    setOverrideRedirect(x, true);
    coveringWindows.push_back({window, display});
  }
  for (Covering& c : coveringWindows)
    if (c.window == window) c.area = display;
  x.moveResize(x.display, x.window, display.x, display.y, unsigned(display.w), unsigned(display.h));
  x.mapRaised(x.display, x.window);
  x.sync(x.display, False);
  x.takeFocus();
}

void release(SDL_Window* window) {
  if (!covers(window)) return;
  forget(window);
  X11Calls x(window);
  if (!x.loaded()) return;
  x.unmap(x.display, x.window);
  setOverrideRedirect(x, false);
  x.mapRaised(x.display, x.window);
  x.sync(x.display, False);
}

bool covers(SDL_Window* window) {
  return std::any_of(coveringWindows.begin(), coveringWindows.end(), [window](const Covering& c) { return c.window == window; });
}

bool coveredArea(SDL_Window* window, SDL_Rect& area) {
  for (const Covering& c : coveringWindows)
    if (c.window == window) {
      area = c.area;
      return true;
    }
  return false;
}

void refocus(SDL_Window* window) {
  if (!covers(window)) return;
  X11Calls x(window);
  if (x.loaded()) x.takeFocus();
}

void forget(SDL_Window* window) {
  std::erase_if(coveringWindows, [window](const Covering& c) { return c.window == window; });
}

}  // namespace X11FullScreen
