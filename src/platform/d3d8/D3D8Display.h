#pragma once
// Display services beneath the device: the adapter's modes, the desktop mode, the work area,
// the SDL window behind a window handle, window placement and where the picture stands in it.
// Full screen never changes the display's mode: the window covers the display at the desktop's
// mode and the device's picture (the back buffer) is scaled into it, aspect kept.
// Under the offscreen video driver the mode list is fixed (it includes 800 x 600 and 1024 x 768).
#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace D3D8Display {

// Brings up SDL video once (safe to call repeatedly). False when no video driver works.
bool initVideo();

// True under a video driver without a window manager (offscreen, dummy).
bool isHeadless();

// The modes full screen offers: the 4:3 picture sizes that fit the desktop (headless: a fixed list).
std::vector<D3DDISPLAYMODE> adapterModes();
D3DDISPLAYMODE desktopMode();
bool workArea(RECT* area);

// The SDL window (SDL_Window*) behind a window handle. The window layer installs a resolver;
// without one the handle is taken to be the SDL window itself.
using WindowResolver = void* (*)(HWND window);
void setWindowResolver(WindowResolver resolver);
void* sdlWindow(HWND window);

// Client size, position (left, top of the client area) and full-screen state of a window; a
// full-screen window covers its display whatever the client size.
void placeWindow(HWND window, bool bFullScreen, const RECT& client);

// The largest rectangle of the picture's aspect centred in an area (the rest is black bars).
RECT letterbox(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// The device notes the size of the picture it draws into a window (0 x 0: none any more).
void setPictureSize(void* sdlWindow, int width, int height);

// Where the picture stands in the window, in the window's coordinates (those of its mouse
// events): the whole window when no device draws there or the window has the picture's size.
RECT pictureInWindow(HWND window);

// A hidden GL-capable SDL window of the given client size, for tests and tools that run the
// device without the program's window; its handle works everywhere a window handle does.
HWND createTestWindow(int width, int height);
void destroyTestWindow(HWND window);

// Sets the gamma ramp of the display that shows the SDL window (256 entries per channel);
// false where the display does not take one.
bool setGammaRamp(void* sdlWindow, const uint16_t* red, const uint16_t* green, const uint16_t* blue);
using GammaRampSetter = bool (*)(void* sdlWindow, const uint16_t* red, const uint16_t* green, const uint16_t* blue);

// Test hooks: a stand-in for the gamma call (null restores SDL's); a scripted adapter (modes and desktop mode); null restores the real one.
void setModesForTests(const std::vector<D3DDISPLAYMODE>* modes, const D3DDISPLAYMODE* desktop);
void setWorkAreaForTests(const RECT* area);
void setGammaRampSetterForTests(GammaRampSetter setter);

}  // namespace D3D8Display
