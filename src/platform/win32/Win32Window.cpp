#include "platform/win32/Win32Window.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/D3D8Display.h"
#include "platform/lifetime/ChildTrial.h"
#include "platform/lifetime/CloseSaver.h"
#include "platform/lifetime/CloseWatchdog.h"
#include "platform/lifetime/DisplayProbe.h"
#include "platform/lifetime/DisplayWait.h"
#include "platform/lifetime/StandardErrorHold.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowSDL.h"
#include "platform/win32/X11Calls.h"
#include "platform/win32/X11FullScreen.h"

struct Win32Window {
  std::string className;
  std::string title;
  WNDPROC proc = nullptr;
  SDL_Window* sdl = nullptr;
  std::string openGLProblem;  // why the window has no OpenGL; "" when it has
};

namespace {
std::map<std::string, WNDCLASSEXA> registeredClasses;
std::vector<Win32Window*> windows;             // local windows, in creation order
std::mutex queueMutex;
std::deque<MSG> messageQueue;
std::map<int, std::function<void(const SDL_Event&)>> sdlObservers;
int lastObserverId = 0;
// Set by a close signal on whatever thread takes it, taken by the main thread's event pump.
std::atomic<bool> closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free flag");
constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The close signals the process started with ignored (nohup, a shell's background job): they stay so.
bool ignoredAtStart[std::size(kCloseSignals)] = {};
void (*closeRequestHandler)() = nullptr;
void (*displayLostHandler)() = nullptr;
void (*displayErrorHandler)(const char* problem) = nullptr;
std::string displayFailure;  // why no window could be made, for displayProblem
// What the libraries write while a window's OpenGL starts: told in the game's line when it fails.
StandardErrorHold openGLStartLines;

void onCloseSignal(int) {
  closeRequested.store(true);
  CloseSaver::onCloseSignal();
}

bool isLocal(HWND window) { return std::find(windows.begin(), windows.end(), window) != windows.end(); }

HWND windowOfSdlId(Uint32 id) {
  for (Win32Window* w : windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
  return nullptr;
}

void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(queueMutex);
  messageQueue.push_back(MSG{window, message, wParam, lParam, timeGetTime()});
}

bool isX11() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver && !strcasecmp(driver, "x11");
}


// A press in a window without the keyboard focus gives it the focus on X11. A window manager that
// gives the focus by the pointer's place may set none itself (twm with NoTitleFocus leaves the
// keyboard to the window under the pointer, which SDL takes for no focus), and none gives it to a
// window out of its hands (full screen where the manager knows no full-screen hint).
void takeFocusOnPress(HWND window) {
  if (isX11() && !(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS)) X11Calls(window->sdl).takeFocus();
}

// The pointer came into a window without the keyboard focus while no window holds it (the keyboard
// follows the pointer: twm with NoTitleFocus): the window takes it, so that keys act as clicks do.
// Where a window manager gave the focus to another window, it stays there.
void takeUnownedFocusOnEntering(HWND window) {
  if (!isX11() || (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS)) return;
  const X11Calls x(window->sdl);
  if (x.loaded() && x.isFocusUnowned()) x.takeFocus();
}

void translateWindowEvent(const SDL_WindowEvent& event) {
  HWND window = windowOfSdlId(event.windowID);
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_ENTER:
      X11FullScreen::refocus(window->sdl);
      takeUnownedFocusOnEntering(window);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: post(window, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: post(window, WM_ACTIVATE, WA_INACTIVE, 0); break;
    case SDL_WINDOWEVENT_CLOSE: post(window, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: translateWindowEvent(event.window); break;
    case SDL_MOUSEBUTTONDOWN:
      if (HWND window = windowOfSdlId(event.button.windowID)) {
        takeFocusOnPress(window);
        if (event.button.button == SDL_BUTTON_LEFT)
          post(window, WM_LBUTTONDOWN, 1,
               LPARAM((uint32_t(event.button.x) & 0xFFFF) | ((uint32_t(event.button.y) & 0xFFFF) << 16)));
      }
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = event.key.keysym.sym;
      if (!event.key.repeat && (key == SDLK_LALT || key == SDLK_RALT || key == SDLK_F10))
        if (HWND window = windowOfSdlId(event.key.windowID)) post(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      break;
    }
    case SDL_QUIT: closeRequested.store(true); break;
    default: break;
  }
}

// A close request, taken once there is a window to close; its handler runs first.
bool takeCloseRequest() {
  if (windows.empty() || !closeRequested.exchange(false)) return false;
  if (closeRequestHandler) closeRequestHandler();
  return true;
}

// SDL's next event, read from the display without the game's state held.
bool pollEvent(SDL_Event* event) {
  DisplayWait wait;
  return SDL_PollEvent(event) != 0;
}

// SDL's events become messages. A close signal's request is taken before the display is read
// (a stopped X server would hold that read), then posted as WM_CLOSE after the events.
void pumpEvents() {
  const bool bSignalled = takeCloseRequest();
  SDL_Event event;
  while (SDL_WasInit(SDL_INIT_VIDEO) && pollEvent(&event)) {
    for (auto& [id, observer] : sdlObservers) observer(event);
    translate(event);
  }
  if ((takeCloseRequest() || bSignalled) && !windows.empty()) post(windows.front(), WM_CLOSE, 0, 0);
}

bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

bool takeMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  std::lock_guard lock(queueMutex);
  auto it = std::find_if(messageQueue.begin(), messageQueue.end(),
                         [&](const MSG& m) { return matches(m, window, filterMin, filterMax); });
  if (it == messageQueue.end()) return false;
  if (msg) *msg = *it;
  if (remove) messageQueue.erase(it);
  return true;
}

// _NET_SUPPORTING_WM_CHECK on the root window names a running EWMH window manager.
bool x11HasWindowManager(SDL_Window* sdlWindow) {
  X11Calls x(sdlWindow);
  return !x.loaded() || x.rootHasProperty("_NET_SUPPORTING_WM_CHECK");
}

bool hasWindowManager() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (!strcasecmp(driver, "x11")) return x11HasWindowManager(windows.empty() ? nullptr : windows.front()->sdl);
  return !strcasecmp(driver, "wayland") || !strcasecmp(driver, "windows") || !strcasecmp(driver, "cocoa");
}

// Xlib calls this when the connection to the X server breaks, and ends the process itself when it
// returns; so it never returns. The handler saves without the display (the game talks to the X
// server on its main thread only, so nothing else is in the middle of an X call). A second call
// means the handler itself reached for the display: the process ends at once.
int onDisplayConnectionLost(Display*) {
  static std::atomic<bool> bEntered{false};
  if (bEntered.exchange(true)) _exit(1);
  displayLostHandler();
  _exit(0);
}

// "DISPLAY=:5, WAYLAND_DISPLAY unset": where the window systems' clients look for their server.
std::string displayEnvironment() {
  std::string text;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = getenv(name);
    text += text.empty() ? "" : ", ";
    text += value && *value ? std::string(name) + "=" + value : std::string(name) + " unset";
  }
  return text;
}

// The libraries' own lines ("libGL error: failed to load driver: swrast"), for the game's line:
// " (the OpenGL library said: ...)", or "" when they wrote nothing.
std::string librarySaid(const std::string& lines) {
  std::string said;
  for (size_t at = 0; at < lines.size() && said.size() < 400;) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    if (line.rfind("libGL error: ", 0) == 0) line.erase(0, 13);
    if (!line.empty()) said += (said.empty() ? "" : "; ") + line;
    at = end + 1;
  }
  return said.empty() ? "" : " (the OpenGL library said: " + said + ")";
}

using XErrorHandler = int (*)(Display*, XErrorEvent*);
XErrorHandler previousErrorHandler = nullptr;  // SDL's: it gives the desktop its video mode back
int (*getErrorText)(Display*, int, char*, int) = nullptr;

// What the player is told of a request the X server refused: the error, the request, and what
// to do where the display cannot give OpenGL (the first request that needs a driver).
std::string describeXError(Display* display, const XErrorEvent& error) {
  char text[256] = "";
  if (getErrorText) getErrorText(display, error.error_code, text, sizeof(text));
  const char* driverPath = getenv("LIBGL_DRIVERS_PATH");
  const char* name = getenv("DISPLAY");
  return std::string("the X server at DISPLAY=") + (name ? name : "") + " refused a request (" + text + ", request " +
         std::to_string(error.request_code) + "." + std::to_string(error.minor_code) + ")" +
         librarySaid(openGLStartLines.take()) +
         ". Where it cannot make an OpenGL context, the display has no usable OpenGL driver" +
         (driverPath ? std::string(" (LIBGL_DRIVERS_PATH=") + driverPath + ")" : std::string()) +
         ": install Mesa's drivers (libgl1-mesa-dri) or start the game on a display with OpenGL.";
}

// Xlib calls this for a request the X server refused, outside SDL's own checked calls: told,
// saved as at a display loss, then SDL's handler ends the process (exit code 1).
int onDisplayError(Display* display, XErrorEvent* error) {
  static std::atomic<bool> bEntered{false};
  if (bEntered.exchange(true)) _exit(1);
  const std::string problem = describeXError(display, *error);
  if (displayErrorHandler)
    displayErrorHandler(problem.c_str());
  else
    std::fprintf(stderr, "%s\n", problem.c_str());
  // SDL's handler hands on to Xlib's, which writes its own report of what the line above told.
  if (const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  if (previousErrorHandler) previousErrorHandler(display, error);
  _exit(1);
}

// XSetIOErrorHandler and XSetErrorHandler are one handler each for every connection of the
// process, SDL's included.
void watchTheDisplay() {
  if (!displayLostHandler || !isX11()) return;
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  using IOErrorHandler = int (*)(Display*);
  auto setHandler = reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(library, "XSetIOErrorHandler"));
  if (setHandler) setHandler(onDisplayConnectionLost);
  auto setErrorHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(library, "XSetErrorHandler"));
  getErrorText = reinterpret_cast<decltype(getErrorText)>(dlsym(library, "XGetErrorText"));
  if (setErrorHandler && getErrorText && !previousErrorHandler) previousErrorHandler = setErrorHandler(onDisplayError);
  dlclose(library);  // SDL keeps libX11 loaded while its video runs
}

// How long the display servers a start asks may take to answer, together, before it gives up on
// them; each is given at least kLeastAnswerTime.
constexpr std::chrono::seconds kAnswerLimit{8};
constexpr std::chrono::milliseconds kLeastAnswerTime{1000};
using Deadline = std::chrono::steady_clock::time_point;

std::chrono::milliseconds timeLeft(Deadline deadline) {
  using namespace std::chrono;
  return std::max(kLeastAnswerTime, duration_cast<milliseconds>(deadline - steady_clock::now()));
}

// What the probe's answer means for the start ("" when the server's library may connect): a
// server that does not answer holds its library's connect for minutes or for ever, deaf to a close
// signal.
std::string unansweredProblem(DisplayProbe::Answer answer, std::chrono::milliseconds limit, const std::string& server,
                              const char* why) {
  if (answer == DisplayProbe::Answer::STOPPED) return "a close was asked for while the display was awaited";
  if (answer != DisplayProbe::Answer::SILENT) return "";
  return server + " did not answer within " + std::to_string((limit.count() + 500) / 1000) + " s (" + why + ")";
}

bool isCloseAsked() { return closeRequested.load(); }

// Why the X server at DISPLAY cannot be used before Xlib connects ("" when Xlib may try).
std::string xServerProblem(Deadline deadline, DisplayProbe::Held& held) {
  const char* display = getenv("DISPLAY");
  const std::chrono::milliseconds limit = timeLeft(deadline);
  return unansweredProblem(DisplayProbe::ask(display ? display : "", limit, isCloseAsked, held), limit, "the X server",
                           "a firewall may drop its packets, it runs on a machine that is off, or it is stopped");
}

// Why a Wayland display cannot be used before libwayland connects ("" when it may try): without
// XDG_RUNTIME_DIR a socket name names no socket, and a compositor that is stopped never answers.
std::string waylandProblem(Deadline deadline, DisplayProbe::Held& held) {
  if (getenv("WAYLAND_SOCKET")) return "";  // a connection handed over by the parent
  const char* value = getenv("WAYLAND_DISPLAY");
  const std::string socket = value && *value ? value : "wayland-0";
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (socket[0] != '/' && (!runtime || runtime[0] != '/'))
    return "XDG_RUNTIME_DIR is not set to a folder, so WAYLAND_DISPLAY names no socket";
  const std::string path = socket[0] == '/' ? socket : std::string(runtime) + "/" + socket;
  const std::chrono::milliseconds limit = timeLeft(deadline);
  return unansweredProblem(DisplayProbe::askWayland(path, limit, isCloseAsked, held), limit, "the Wayland compositor",
                           "it may be stopped");
}

// Why SDL should not try the driver ("" when it may). The probe's connection stays in `held`.
std::string problemBeforeStart(const char* driver, Deadline deadline, DisplayProbe::Held& held) {
  if (!driver) return "";
  if (!strcasecmp(driver, "x11")) return xServerProblem(deadline, held);
  if (!strcasecmp(driver, "wayland")) return waylandProblem(deadline, held);
  return "";
}

// How long SDL's Wayland start may take in its trial process.
constexpr std::chrono::seconds kWaylandTrialLimit{10};

bool isSet(const char* variable) {
  const char* value = getenv(variable);
  return value && *value;
}

// In a trial process: SDL's Wayland video and the OpenGL window and context the game makes, then
// all of it closed again; "" when that went well, else SDL's reason.
std::string startWaylandWithOpenGL() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
  std::string problem;
  if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    if (SDL_GLContext context = SDL_GL_CreateContext(window))
      SDL_GL_DeleteContext(context);
    else
      problem = SDL_GetError();
    SDL_DestroyWindow(window);
  } else {
    problem = SDL_GetError();
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return problem;
}

// Why Wayland cannot be used ("" when it can), found by SDL's Wayland start in a trial process
// first: where SDL crashes or hangs on the compositor, the trial does and the game is told.
std::string waylandTrialProblem() {
  const ChildTrial::Result trial = ChildTrial::run(startWaylandWithOpenGL, kWaylandTrialLimit, isCloseAsked);
  const std::string what = "SDL's Wayland video with an OpenGL window, tried in a process of its own, ";
  switch (trial.outcome) {
    case ChildTrial::Outcome::PASSED: return "";
    case ChildTrial::Outcome::FAILED: return what + "failed: " + trial.detail;
    case ChildTrial::Outcome::ENDED: return what + "died (" + trial.detail + ")";
    case ChildTrial::Outcome::SILENT:
      return what + "did not finish within " + std::to_string(kWaylandTrialLimit.count()) + " s";
    case ChildTrial::Outcome::STOPPED: break;
  }
  return "a close was asked for while the display was awaited";
}

// Why SDL's video did not start on a driver; Wayland's own failure is told with its own advice.
struct StartProblem {
  std::string text;  // "" when it started
  bool bWaylandUnusable = false;
};

// SDL's video on the given driver, or on the one SDL_VIDEODRIVER names when null; else why not.
// The probe's connection is closed only once SDL has connected (or failed to).
StartProblem startVideo(const char* driver, Deadline deadline) {
  const char* asked = driver ? driver : getenv("SDL_VIDEODRIVER");
  DisplayProbe::Held held;
  if (std::string problem = problemBeforeStart(asked, deadline, held); !problem.empty()) return {problem};
  if (asked && !strcasecmp(asked, "wayland"))
    if (std::string problem = waylandTrialProblem(); !problem.empty()) return {problem, !isCloseAsked()};
  if (driver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return {started ? "" : SDL_GetError()};
}

// The player's line where Wayland was tried and cannot be used: why, and the way that works.
std::string waylandUnusable(const std::string& why) {
  const bool bAsked = isSet("SDL_VIDEODRIVER");
  return "Wayland could not be used (" + displayEnvironment() +
         (bAsked ? std::string(", SDL_VIDEODRIVER=") + getenv("SDL_VIDEODRIVER") : std::string()) + "; " +
         why + "). Start the game with DISPLAY set to an X server" + (bAsked ? " and SDL_VIDEODRIVER unset" : "") +
         ": on a Wayland session, its Xwayland (the DISPLAY the session's other programs have).";
}

// The driver SDL_VIDEODRIVER names, else the desktop's own as SDL 2 orders them: X11 wherever
// DISPLAY is set (Xwayland on a Wayland session), Wayland only without it; never a headless one
// nobody asked for. On failure displayFailure says what was tried.
bool startVideoOnADisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const Deadline deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  if (isSet("SDL_VIDEODRIVER")) {
    const StartProblem problem = startVideo(nullptr, deadline);
    if (problem.text.empty()) return true;
    displayFailure = problem.bWaylandUnusable ? waylandUnusable(problem.text)
                                              : "the video driver SDL_VIDEODRIVER=" + std::string(getenv("SDL_VIDEODRIVER")) +
                                                    " did not start (" + problem.text + "; " + displayEnvironment() +
                                                    "). Unset SDL_VIDEODRIVER, or name a driver that works here.";
    return false;
  }
  const char* driver = isSet("DISPLAY") ? "x11" : isSet("WAYLAND_DISPLAY") ? "wayland" : nullptr;
  const StartProblem problem = driver ? startVideo(driver, deadline) : StartProblem{};
  if (driver && problem.text.empty()) return true;
  displayFailure = problem.bWaylandUnusable
                       ? waylandUnusable(problem.text)
                       : "no display could be opened (" + displayEnvironment() +
                             (driver ? std::string("; ") + driver + ": " + problem.text : std::string()) +
                             "). Start the game on a desktop (X11 or Wayland), or set DISPLAY to a running X server.";
  return false;
}

// Where the window system or driver in use gives no OpenGL: which, that it has none (SDL's
// reason), and what to do.
std::string noOpenGLProblem(const char* reason) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  auto variable = [](const char* key) {
    const char* value = getenv(key);
    return std::string(key) + "=" + (value ? value : "");
  };
  const char* asked = getenv("SDL_VIDEODRIVER");
  std::string where = "the video driver " + (asked && *asked ? variable("SDL_VIDEODRIVER") : name);
  std::string advice = "unset SDL_VIDEODRIVER, or name a driver with OpenGL (x11, wayland).";
  if (name == "x11") {
    where = "the X server at " + variable("DISPLAY");
    advice = "start the game on a display with OpenGL (GLX): a desktop with a graphics driver, or an Xvfb or "
             "VNC server with the GLX extension.";
  } else if (name == "wayland") {
    where = "the Wayland display " + variable("WAYLAND_DISPLAY");
    advice = "install Mesa's drivers (libgl1-mesa-dri, libegl1) or start the game on a display with OpenGL.";
  }
  return where + " has no OpenGL (" + reason + "): " + advice;
}

// An OpenGL window where the display gives OpenGL, else a plain one (a message box needs no
// more) and why it has no OpenGL.
SDL_Window* createSdlWindow(const char* title, int x, int y, int width, int height, std::string& openGLProblem) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  openGLStartLines.hold();
  if (SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL)) {
    openGLStartLines.release();
    return window;
  }
  const std::string reason = SDL_GetError();
  openGLProblem = noOpenGLProblem((reason + librarySaid(openGLStartLines.take())).c_str());
  return SDL_CreateWindow(title, x, y, width, height, flags);
}

// Each close signal that was not ignored at the start gets the handler.
void setCloseSignalHandler(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  for (size_t i = 0; i < std::size(kCloseSignals); ++i)
    if (!ignoredAtStart[i]) sigaction(kCloseSignals[i], &action, nullptr);
}
}  // namespace

void installCloseRequestSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    struct sigaction old {};
    ignoredAtStart[i] = sigaction(kCloseSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
  }
  setCloseSignalHandler(CloseWatchdog::watch(onCloseSignal), SA_RESTART);
}

void setCloseRequestHandler(void (*handler)()) { closeRequestHandler = handler; }

bool isCloseRequestPending() { return closeRequested.load(); }

bool endProcessOnCloseSignals() {
  setCloseSignalHandler(SIG_DFL, 0);
  return closeRequested.exchange(false);
}

void setDisplayLostHandler(void (*handler)()) { displayLostHandler = handler; }

void setDisplayErrorHandler(void (*handler)(const char* problem)) { displayErrorHandler = handler; }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
  registeredClasses[windowClass->lpszClassName] = *windowClass;
  return ATOM(registeredClasses.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*) {
  auto found = className ? registeredClasses.find(className) : registeredClasses.end();
  if (found == registeredClasses.end()) return nullptr;
  displayFailure.clear();
  // Losing the focus pauses a solo game (a network game goes on); it never iconifies a full-screen
  // window behind the player.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!startVideoOnADisplay()) return nullptr;
  watchTheDisplay();
  std::string openGLProblem;
  SDL_Window* sdl = createSdlWindow(title ? title : "", x, y, width, height, openGLProblem);
  if (!sdl) {
    displayFailure = "no window could be made on the display (" + std::string(SDL_GetError()) + "; " +
                     displayEnvironment() + ").";
    return nullptr;
  }
  D3D8Display::setWindowResolver([](HWND w) -> void* { return sdlWindowOf(w); });
  auto* window = new Win32Window{className, title ? title : "", found->second.lpfnWndProc, sdl, openGLProblem};
  windows.push_back(window);
  return window;
}

const std::string& displayProblem() { return displayFailure; }

std::string openGLProblem(HWND window) { return isLocal(window) ? window->openGLProblem : ""; }

void endOnDisplayProblem(const std::string& problem) {
  if (displayErrorHandler)
    displayErrorHandler(problem.c_str());
  else
    std::fprintf(stderr, "%s\n", problem.c_str());
  SDL_Quit();
  _exit(1);
}

BOOL ShowWindow(HWND window, int command) {
  if (!isLocal(window)) return FALSE;
  SDL_ShowWindow(window->sdl);
  if (command == SW_SHOWMINIMIZED) {
    SDL_MinimizeWindow(window->sdl);
    return TRUE;
  }
  SDL_RaiseWindow(window->sdl);
  // Without a window manager nobody hands out the keyboard focus: the window takes it.
  if (isX11() && !hasWindowManager()) SDL_SetWindowInputFocus(window->sdl);
  return TRUE;
}

BOOL setWindowIcon(HWND window, int width, int height, int rowPixels, const uint32_t* argb) {
  if (!isLocal(window) || !argb || width <= 0 || height <= 0 || rowPixels < width) return FALSE;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                         rowPixels * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return FALSE;
  SDL_SetWindowIcon(window->sdl, icon);
  SDL_FreeSurface(icon);
  return TRUE;
}

void fitFullScreenWindow(SDL_Window* sdl) {
  if (sdl && isX11()) X11FullScreen::cover(sdl);
}

void leaveFullScreenWindow(SDL_Window* sdl) {
  if (sdl && isX11()) X11FullScreen::release(sdl);
}

bool coveredArea(SDL_Window* sdl, SDL_Rect& area) { return sdl && X11FullScreen::coveredArea(sdl, area); }

SDL_Rect windowArea(SDL_Window* sdl) {
  SDL_Rect area{0, 0, 0, 0};
  if (!sdl || coveredArea(sdl, area)) return area;
  SDL_GetWindowPosition(sdl, &area.x, &area.y);
  SDL_GetWindowSize(sdl, &area.w, &area.h);
  return area;
}

BOOL DestroyWindow(HWND window) {
  if (!isLocal(window)) return FALSE;
  window->proc(window, WM_DESTROY, 0, 0);
  windows.erase(std::find(windows.begin(), windows.end(), window));
  {
    std::lock_guard lock(queueMutex);
    std::erase_if(messageQueue, [window](const MSG& m) { return m.hwnd == window; });
  }
  X11FullScreen::forget(window->sdl);
  SDL_DestroyWindow(window->sdl);
  delete window;
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

HWND FindWindowA(const char* className, const char* title) {
  for (Win32Window* w : windows)
    if ((!className || w->className == className) && (!title || w->title == title)) return w;
  return nullptr;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !isLocal(window)) return FALSE;
  post(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) { post(nullptr, WM_QUIT, WPARAM(exitCode), 0); }

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  pumpEvents();
  return takeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  for (;;) {
    pumpEvents();
    if (takeMessage(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      DisplayWait wait;
      SDL_WaitEventTimeout(nullptr, 10);
    } else
      Sleep(1);
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !isLocal(msg->hwnd)) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND GetForegroundWindow() {
  for (Win32Window* w : windows)
    if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) return w;
  if (hasWindowManager()) return nullptr;
  for (Win32Window* w : windows)
    if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) return w;
  return nullptr;
}

bool hasInteractiveDisplay() { return hasWindowManager(); }

void simulateFocusChangeForTests(HWND window, bool gained) {
  if (!isLocal(window)) return;
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(window->sdl);
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
}

SDL_Window* sdlWindowOf(HWND window) { return isLocal(window) ? window->sdl : nullptr; }

int addSdlEventObserver(std::function<void(const SDL_Event&)> observer) {
  sdlObservers[++lastObserverId] = std::move(observer);
  return lastObserverId;
}

void removeSdlEventObserver(int id) { sdlObservers.erase(id); }
