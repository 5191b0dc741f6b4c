#pragma once
// Full screen on X11 where the window manager does not carry out the full-screen hint
// (_NET_WM_STATE_FULLSCREEN): none at all (a bare X server), one that knows no such hint (twm),
// or one that lists it but has not made the window cover its display within two seconds (fvwm).
// There the window covers its display itself, out of any window manager's hands
// (override-redirect: no frame, no title bar), and takes the keyboard focus, which nobody
// else gives such a window; leaving full screen hands it back to the window manager. Nothing
// happens on other drivers or where the window manager honours the hint.
#include <SDL.h>

namespace X11FullScreen {

// _NET_SUPPORTING_WM_CHECK names a window manager on the root window and its _NET_SUPPORTED
// lists _NET_WM_STATE_FULLSCREEN (true too where the window is not on X11).
bool windowManagerHonoursHint(SDL_Window* window);
// The shown window covers its display (the monitor it is on, where the screen spans several),
// raised, with the keyboard focus: by the window manager's hand where it carries out the hint,
// else by the window's own.
void cover(SDL_Window* window);
// A covering window goes back to the window manager, shown; others are left as they are.
void release(SDL_Window* window);
bool covers(SDL_Window* window);
// The rectangle of the screen a covering window takes (the monitor it is on, which SDL, keeping
// the whole display's size for a full-screen window, does not know); false for other windows.
bool coveredArea(SDL_Window* window, SDL_Rect& area);
// A covering window takes the keyboard focus again (a click in it, the pointer coming in).
void refocus(SDL_Window* window);
// The window is gone.
void forget(SDL_Window* window);

}  // namespace X11FullScreen
