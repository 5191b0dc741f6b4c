/*
 * Answers questions about the display through SDL, places windows, and works out where a picture
 * of another shape sits inside a window. Scripted values and the installed resolver and gamma
 * setter live in file-wide variables and are consulted before SDL. The device records its back
 * buffer size for a window with setPictureSize, and pictureInWindow later fits that size into the
 * window's area with letterbox, the function that Present uses too.
 */
#include "platform/d3d8/D3D8Display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/Win32WindowSDL.h"

namespace {

std::optional<std::vector<D3DDISPLAYMODE>> scriptedModes;
std::optional<D3DDISPLAYMODE> scriptedDesktop;
std::optional<RECT> scriptedWorkArea;
D3D8Display::WindowResolver resolver = nullptr;
D3D8Display::GammaRampSetter gammaSetter = nullptr;
std::vector<SDL_Window*> testWindows;

struct PictureSize {
  SDL_Window* window;
  int width, height;
};
std::vector<PictureSize> pictureSizes;

D3DFORMAT formatOf(uint32_t sdlFormat) {
  switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB8888: return D3DFMT_A8R8G8B8;
    // Other formats of 24 bits and more count as X8R8G8B8; smaller ones become UNKNOWN, which
    // desktopMode replaces.
    default: return SDL_BITSPERPIXEL(sdlFormat) >= 24 ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN;
  }
}

D3DDISPLAYMODE toMode(const SDL_DisplayMode& mode) {
  return {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
          static_cast<UINT>(mode.refresh_rate), formatOf(mode.format)};
}

std::vector<D3DDISPLAYMODE> headlessModes() {
  static const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  std::vector<D3DDISPLAYMODE> modes;
  for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    for (auto& size : sizes) modes.push_back({size[0], size[1], 60, format});
  return modes;
}

// Full screen never changes the desktop's mode: the present scales the picture into the desktop
// between black bars. So the modes offered are the 4:3 picture sizes that fit the desktop, in its
// format and refresh rate, not the desktop's own modes (whose shape the picture would take); a
// desktop smaller than them all is offered the smallest, scaled down.
std::vector<D3DDISPLAYMODE> pictureModes(const D3DDISPLAYMODE& desktop) {
  static const UINT sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                  {1280, 960},  {1400, 1050}, {1600, 1200}, {2048, 1536}};
  std::vector<D3DDISPLAYMODE> modes;
  for (auto& size : sizes)
    if (size[0] <= desktop.Width && size[1] <= desktop.Height)
      modes.push_back({size[0], size[1], desktop.RefreshRate, desktop.Format});
  if (modes.empty()) modes.push_back({sizes[0][0], sizes[0][1], desktop.RefreshRate, desktop.Format});
  return modes;
}

}  // namespace

namespace D3D8Display {

bool initVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool isHeadless() {
  // SDL names no driver until video is up, so the answer is false before initVideo has succeeded.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

std::vector<D3DDISPLAYMODE> adapterModes() {
  // A scripted list wins before SDL is touched. With only the desktop scripted, the list is still
  // derived from it unless the driver is headless.
  if (scriptedModes) return *scriptedModes;
  if (!initVideo()) return {};
  if (isHeadless()) return headlessModes();
  return pictureModes(desktopMode());
}

D3DDISPLAYMODE desktopMode() {
  if (scriptedDesktop) return *scriptedDesktop;
  SDL_DisplayMode mode;
  // Without a usable display the caller still gets a complete mode, so there is no failure to test
  // for.
  if (!initVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {1024, 768, 60, D3DFMT_X8R8G8B8};
  D3DDISPLAYMODE result = toMode(mode);
  if (result.Format == D3DFMT_UNKNOWN || isHeadless()) result.Format = D3DFMT_X8R8G8B8;
  // SDL reports 0 for an unspecified refresh rate; 60 stands in for it.
  if (result.RefreshRate == 0) result.RefreshRate = 60;
  return result;
}

bool workArea(RECT* area) {
  if (scriptedWorkArea) {
    *area = *scriptedWorkArea;
    return true;
  }
  // SDL gives a corner and a size, RECT wants edges: x 0, y 30, w 1024, h 738 becomes {0, 30,
  // 1024, 768}. On failure area is left untouched.
  SDL_Rect bounds;
  if (!initVideo() || SDL_GetDisplayUsableBounds(0, &bounds) != 0) return false;
  *area = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
  return true;
}

void setWindowResolver(WindowResolver newResolver) { resolver = newResolver; }

void* sdlWindow(HWND window) {
  if (!window) return nullptr;
  // Test windows are SDL windows under another type, so they are recognised here and never reach
  // the resolver.
  for (SDL_Window* test : testWindows)
    if (reinterpret_cast<HWND>(test) == window) return test;
  return resolver ? resolver(window) : static_cast<void*>(window);
}

void placeWindow(HWND window, bool bFullScreen, const RECT& client) {
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow(window));
  if (!sdl) return;
  if (bFullScreen) {
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // Full screen ends first, so that border, size and position then apply to an ordinary window.
    leaveFullScreenWindow(sdl);
    SDL_SetWindowFullscreen(sdl, 0);
    SDL_SetWindowBordered(sdl, SDL_TRUE);
    SDL_SetWindowSize(sdl, client.right - client.left, client.bottom - client.top);
    SDL_SetWindowPosition(sdl, client.left, client.top);
  }
  SDL_ShowWindow(sdl);
  if (bFullScreen) fitFullScreenWindow(sdl);
}

// Fits the picture to the full width or the full height and centres it. An 800 x 600 picture in a
// 1920 x 1080 area gives {240, 0, 1680, 1080}; in 1280 x 1024 it gives {0, 32, 1280, 992}. With a
// size of zero or less on either side there is no aspect to keep, and the area itself is returned,
// negative sizes as 0.
RECT letterbox(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight) {
  if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
    return {0, 0, std::max(0, areaWidth), std::max(0, areaHeight)};
  // Compares the two aspects by cross-multiplying, which needs no division; 64 bits hold the
  // products. For 1920 x 1080 and 800 x 600 it is 1152000 against 864000, so the area is wider and
  // the bars go left and right. Adding half the divisor in the divisions below rounds to the
  // nearest pixel.
  const int64_t wide = int64_t(areaWidth) * pictureHeight, tall = int64_t(areaHeight) * pictureWidth;
  int width = areaWidth, height = areaHeight;
  if (wide > tall)
    width = int((2 * int64_t(areaHeight) * pictureWidth + pictureHeight) / (2 * pictureHeight));
  else if (wide < tall)
    height = int((2 * int64_t(areaWidth) * pictureHeight + pictureWidth) / (2 * pictureWidth));
  const int left = (areaWidth - width) / 2, top = (areaHeight - height) / 2;
  return {left, top, left + width, top + height};
}

void setPictureSize(void* window, int width, int height) {
  // The old entry goes first, so a window has at most one, and a size of 0 x 0 simply leaves it
  // without any.
  std::erase_if(pictureSizes, [window](const PictureSize& p) { return p.window == window; });
  if (window && width > 0 && height > 0) pictureSizes.push_back({static_cast<SDL_Window*>(window), width, height});
}

RECT pictureInWindow(HWND window) {
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow(window));
  const SDL_Rect area = windowArea(sdl);
  const int width = area.w, height = area.h;
  for (const PictureSize& picture : pictureSizes)
    if (picture.window == sdl) return letterbox(width, height, picture.width, picture.height);
  return {0, 0, width, height};
}

bool setGammaRamp(void* window, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  // An installed setter takes the call whole, even with a null window; SDL is asked only without
  // one.
  if (gammaSetter) return gammaSetter(window, red, green, blue);
  return window && SDL_SetWindowGammaRamp(static_cast<SDL_Window*>(window), red, green, blue) == 0;
}

HWND createTestWindow(int width, int height) {
  if (!initVideo()) return nullptr;
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return nullptr;
  testWindows.push_back(window);
  return reinterpret_cast<HWND>(window);
}

void destroyTestWindow(HWND window) {
  for (size_t i = 0; i < testWindows.size(); i++) {
    // A handle that createTestWindow did not make matches nothing and is ignored.
    if (reinterpret_cast<HWND>(testWindows[i]) != window) continue;
    SDL_DestroyWindow(testWindows[i]);
    testWindows.erase(testWindows.begin() + static_cast<long>(i));
    return;
  }
}

// The values are copied, so the caller's may go away afterwards. Both are set by one call: a null
// argument removes that script even if an earlier call installed it.
void setModesForTests(const std::vector<D3DDISPLAYMODE>* modes, const D3DDISPLAYMODE* desktop) {
  scriptedModes = modes ? std::optional(*modes) : std::nullopt;
  scriptedDesktop = desktop ? std::optional(*desktop) : std::nullopt;
}

void setGammaRampSetterForTests(GammaRampSetter setter) { gammaSetter = setter; }

void setWorkAreaForTests(const RECT* area) {
  scriptedWorkArea = area ? std::optional(*area) : std::nullopt;
}

}  // namespace D3D8Display
