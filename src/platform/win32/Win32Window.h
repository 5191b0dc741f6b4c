#pragma once
// Windows, window classes and the message queue, over SDL2 video and events.
// Messages come from PostMessageA and from SDL events translated on every peek or get:
// focus changes (WM_ACTIVATE), close requests (WM_CLOSE), left clicks (WM_LBUTTONDOWN), Alt or
// F10 pressed (WM_SYSCOMMAND with SC_KEYMENU).
#include <string>

#include "platform/win32/Win32Types.h"

using ATOM = uint16_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_USER = 0x0400;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr int COLOR_WINDOW = 5;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

// Icon, cursor and brush are accepted and ignored (SDL windows keep their defaults).
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  void* hIconSm;
};

// Close requests from outside the window: SIGTERM, SIGINT, SIGHUP (the session's end) and SDL's
// quit event. From this call on a request is kept until a window exists to take it; the next peek
// or get then posts WM_CLOSE to the first window. SDL is told to install no signal handlers of its
// own (they would turn a signal into a quit event while the window is being made). A signal the
// process started with ignored stays ignored, here and after endProcessOnCloseSignals.
void installCloseRequestSignals();
// Runs on the main thread as the next peek or get takes a close request, before that call reads
// the display and before the WM_CLOSE: the close's save goes there, ahead of anything that can
// wait on the display. Set it with installCloseRequestSignals.
void setCloseRequestHandler(void (*handler)());
// True while a close request waits for a window to take it.
bool isCloseRequestPending();
// After the close, when nothing is left to save: from here on a close signal ends the process at
// once, whatever it waits on. True when a close request came before and was not taken.
bool endProcessOnCloseSignals();

// The X server's connection lost under the program (the session ended, the server died): the
// handler runs on the main thread from inside the window system's call that found the loss, and
// must not touch the display (no window, GL or SDL video call); the process then ends with exit
// code 0. Set before the first window is created; without a handler Xlib's own ends the process.
void setDisplayLostHandler(void (*handler)());
// A request the X server refused outside SDL's own checks (an OpenGL context the display cannot
// make): the handler gets the problem, naming the display and the request (without a handler it
// goes to standard error); it runs under the display-lost handler's rules, and the process then
// ends with exit code 1 after SDL has given the desktop its video mode back. Set it with the
// display-lost handler.
void setDisplayErrorHandler(void (*handler)(const char* problem));

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// Creates a hidden SDL window (OpenGL capable where GL exists); null on failure. The video runs on
// the driver SDL_VIDEODRIVER names, else on the desktop's (Wayland or X11): a headless driver only
// when asked for.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, void* menu, HINSTANCE instance,
                     void* param);
// Why the last CreateWindowExA failed, naming the driver or display it tried and what to do; ""
// when it did not fail. An X server that does not answer is given up on after 8 seconds, and a
// close request ends that wait (isCloseRequestPending then tells it from a failure).
const std::string& displayProblem();
// Why a window of this layer was made without OpenGL (the display or driver has none), naming the
// display or driver and what to do; "" when it has OpenGL or is not a window of this layer.
std::string openGLProblem(HWND window);
// A display that cannot show the game (no OpenGL): the problem goes to the display-error handler
// (without one, to standard error) and the process ends with exit code 1, as after a refused
// request.
[[noreturn]] void endOnDisplayProblem(const std::string& problem);
// SW_SHOWMINIMIZED iconifies; any other command shows the window raised (and, without a window
// manager, gives it the keyboard focus).
BOOL ShowWindow(HWND window, int command);
// The window's icon from 0xAARRGGBB pixels, rowPixels apart; FALSE for a bad window or image.
BOOL setWindowIcon(HWND window, int width, int height, int rowPixels, const uint32_t* argb);
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Finds a window of this process by class and/or title (a running copy of the program is found
// through its InstanceLock instead).
HWND FindWindowA(const char* className, const char* title);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// The window with input focus; without a window manager (offscreen, bare X server) the first
// shown window of this process counts as the foreground window.
HWND GetForegroundWindow();
// True where a user can see and answer the screen: a window system with a window manager.
bool hasInteractiveDisplay();

// Tests: delivers a focus change through the SDL event queue, as the window system would.
void simulateFocusChangeForTests(HWND window, bool gained);
