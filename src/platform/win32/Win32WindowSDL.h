#pragma once
// For other parts of the platform layer only: the SDL side of a window and of the event pump.
#include <SDL.h>

#include <functional>

#include "platform/win32/Win32Window.h"

SDL_Window* sdlWindowOf(HWND window);
// A full-screen window on an X server whose window manager does not carry out the full-screen
// hint (none, or one like twm): covers its display at the desktop's mode by itself, with no frame
// and the keyboard focus (X11FullScreen); elsewhere nothing.
void fitFullScreenWindow(SDL_Window* window);
// Such a window leaving full screen goes back into the window manager's hands.
void leaveFullScreenWindow(SDL_Window* window);
// Where such a covering window stands: the monitor it is on (SDL keeps the whole display's size
// for a full-screen window); false for other windows.
bool coveredArea(SDL_Window* window, SDL_Rect& area);
// Where the window stands on the screen: a covering window's monitor, else SDL's place and size.
SDL_Rect windowArea(SDL_Window* window);
// Every SDL event the message pump takes from SDL is shown to the observers first (input
// devices read key and text events here). Returns an id for removeSdlEventObserver.
int addSdlEventObserver(std::function<void(const SDL_Event&)> observer);
void removeSdlEventObserver(int id);
