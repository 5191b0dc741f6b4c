#pragma once
// A bare engine with a hidden window and a real QovInput over it. Input arrives as SDL events
// pushed into SDL's queue; each frame pumps the window layer (so the devices see the events
// and the window procedure gets WM_LBUTTONDOWN) and then runs QovInput::update.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <string>

#include "input/QovInput.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/Win32WindowSDL.h"
#include "support/TestEngine.h"

class InputFixture {
public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr int kWidth = 800, kHeight = 600;

  InputFixture() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &InputFixture::windowProc;
    windowClass.lpszClassName = "InputTest.WindowClass";
    RegisterClassExA(&windowClass);
    window = CreateWindowExA(0, "InputTest.WindowClass", "Input Test", 0, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    engine.engine->hWindowHandle = window;
    engine.engine->timer.last = engine.engine->timer.prev = 100.0;
  }
  ~InputFixture() {
    stop();
    DestroyWindow(window);
    pump();
  }
  InputFixture(const InputFixture&) = delete;
  InputFixture& operator=(const InputFixture&) = delete;

  // Creates the input as the engine does and runs one frame, which acquires the devices.
  QovInput* start() {
    pump();
    input = new QovInput;
    engine.engine->input = input;
    input->resetMouse();
    frame();
    return input;
  }
  void stop() {
    engine.engine->input = nullptr;
    delete input;
    input = nullptr;
  }

  // Pumps the window layer and dispatches every message (the window procedure below).
  void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  void frame(double dt = kFrame) {
    engine.engine->timer.prev = engine.engine->timer.last;
    engine.engine->timer.last += dt;
    pump();
    input->update();
  }

  Uint32 windowId() const { return SDL_GetWindowID(sdlWindowOf(window)); }
  // `repeat`: the system's auto-repeat of a held key.
  void key(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
  }
  // A mouse's motion as the window system reports it: the system pointer's new place in the
  // window (it starts at the centre) and the step. Motion past the window's edge stops the
  // pointer at the edge and leaves the window (a held pointer would stay inside).
  void motion(int dx, int dy) {
    int width = kWidth, height = kHeight;
    SDL_GetWindowSize(sdlWindowOf(window), &width, &height);
    const int64_t wantedX = int64_t(pointerX) + dx, wantedY = int64_t(pointerY) + dy;  // any step, no overflow
    const int x = int(std::clamp<int64_t>(wantedX, 0, width - 1)), y = int(std::clamp<int64_t>(wantedY, 0, height - 1));
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId();
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    SDL_PushEvent(&event);
    if (x != wantedX || y != wantedY) windowEvent(SDL_WINDOWEVENT_LEAVE);
    pointerX = x;
    pointerY = y;
  }
  // An absolute device (a tablet, a remote desktop) puts the system pointer at (x, y).
  void moveTo(int x, int y) { motion(x - pointerX, y - pointerY); }
  void windowEvent(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId();
    event.window.event = Uint8(what);
    SDL_PushEvent(&event);
  }
  void wheel(int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId();
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
  }
  // At (x, y) when given, which is then where the system pointer stands; else where it stands.
  void button(Uint8 sdlButton, bool down, int x = -1, int y = -1) {
    if (x >= 0 && y >= 0) {
      pointerX = x;
      pointerY = y;
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId();
    event.button.button = sdlButton;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = pointerX;
    event.button.y = pointerY;
    SDL_PushEvent(&event);
  }

  // Four frames of a left button pressed before them and let go before the third (or already
  // before them): the press must be read as one click, where it was made (in the game's coordinates).
  void expectOneClickReadAt(float x, float y, bool bLetGoBefore = false) {
    int hits = 0;
    for (int step = 0; step < 4; ++step) {
      if (step == 2 && !bLetGoBefore) button(SDL_BUTTON_LEFT, false);
      frame();
      if (!input->isMouseButtonHit()) continue;
      ++hits;
      EXPECT_EQ(input->pointer.x, x) << "the press was read away from the click";
      EXPECT_EQ(input->pointer.y, y);
    }
    EXPECT_EQ(hits, 1);
  }

  // A screen that gives the mouse back at the edge; the pointer leaves the window at the left and
  // the focus goes with it before the game reads the input again (it is paused, reading nothing).
  void letGoAtTheLeftEdgeAndLoseTheFocus() {
    input->bReleaseMouseAtEdge = true;
    moveTo(100, 300);
    frame();
    ASSERT_EQ(input->pointer.x, 100.0f);
    motion(-400, 0);
    simulateFocusChangeForTests(window, false);
    pump();
  }

  // The game's window procedure takes the mouse back on a left click in the window.
  static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN && qov && qov->input)
      qov->input->setMouseAcquired(true, float(uint32_t(lParam) & 0xFFFF), float((uint32_t(lParam) >> 16) & 0xFFFF),
                                   0.0f);
    return DefWindowProcA(window, message, wParam, lParam);
  }

  TestEngine engine;
  HWND window = nullptr;
  QovInput* input = nullptr;
  int pointerX = kWidth / 2, pointerY = kHeight / 2;  // the system pointer in the window
};
