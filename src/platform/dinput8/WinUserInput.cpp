/*
 * Answers a few Win32 user calls from SDL state and fixed US-layout tables. Key lookups run from
 * scan code to virtual key to character; ToAscii prefers the text TypedText recorded for the key
 * and turns to the tables only when there is none. mouse_event and GetCursorPos share one
 * remembered position, so a placed cursor is reported back exactly as it was placed. Positions and
 * rectangles are in desktop coordinates.
 */
#include "platform/dinput8/WinUserInput.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <optional>

#include "platform/dinput8/KeyboardLayout.h"
#include "platform/dinput8/TypedText.h"
#include "platform/win32/Win32WindowSDL.h"

namespace {

// Virtual keys of scan codes 0x00..0x58 (US layout, no Num Lock: the keypad digits navigate).
constexpr std::array<uint8_t, 0x59> kScanToVk = {
    0x00, 0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09,  // 0x00
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',   // 0x10
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',   // 0x20
    'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,  // 0x30
    0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27, 0x6B, 0x23,  // 0x40
    0x28, 0x22, 0x2D, 0x2E, 0x00, 0x00, 0xE2, 0x7A, 0x7B,                                            // 0x50
};

struct VkChars {
  uint8_t vk;
  char normal, shifted;
};

// Letters are absent because both readers work them out from the virtual key itself. The digit
// rows serve ToAscii alone: MapVirtualKeyA returns digits before it searches here.
constexpr VkChars kVkChars[] = {
    {0x08, 8, 8},       {0x09, 9, 9},       {0x0D, 13, 13},     {0x1B, 27, 27},     {0x20, ' ', ' '},
    {'0', '0', ')'},    {'1', '1', '!'},    {'2', '2', '@'},    {'3', '3', '#'},    {'4', '4', '$'},
    {'5', '5', '%'},    {'6', '6', '^'},    {'7', '7', '&'},    {'8', '8', '*'},    {'9', '9', '('},
    {0x6A, '*', '*'},   {0x6B, '+', '+'},   {0x6D, '-', '-'},   {0xBA, ';', ':'},   {0xBB, '=', '+'},
    {0xBC, ',', '<'},   {0xBD, '-', '_'},   {0xBE, '.', '>'},   {0xBF, '/', '?'},   {0xC0, '`', '~'},
    {0xDB, '[', '{'},   {0xDC, '\\', '|'},  {0xDD, ']', '}'},   {0xDE, '\'', '"'},  {0xE2, '\\', '|'},
};

// Empty until the first absolute mouse_event. From then on GetCursorPos answers from it and no
// longer asks SDL.
std::optional<POINT> placedCursor;

// Only the windows with mouse or keyboard focus are tried, in that order. The right and bottom
// edges lie outside the area; null means neither window contains the point.
SDL_Window* windowAt(int x, int y) {
  for (SDL_Window* window : {SDL_GetMouseFocus(), SDL_GetKeyboardFocus()}) {
    if (!window) continue;
    const SDL_Rect area = windowArea(window);
    if (x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h) return window;
  }
  return nullptr;
}

}  // namespace

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  // Codes past the table's last entry, 0x58, give 0. For example 0x1E gives 'A'.
  if (mapType == MAPVK_VSC_TO_VK) return code < kScanToVk.size() ? kScanToVk[code] : 0;
  if (mapType != MAPVK_VK_TO_CHAR) return 0;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return code;
  // Backspace, Tab, Enter, Escape and Space have entries for ToAscii, but their characters are not
  // above ' ', so here they yield 0.
  for (const VkChars& entry : kVkChars)
    if (entry.vk == code && uint8_t(entry.normal) > ' ') return UINT(uint8_t(entry.normal));
  return 0;
}

// The added 1 keeps the handle nonzero while the change counter is still 0.
HKL GetKeyboardLayout(DWORD) { return HKL(keyboardLayoutChanges()) + 1; }

int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* out, UINT) {
  // The range check comes before the narrowing cast: 256 would otherwise wrap to key 0 and read
  // that key's text.
  const int text = scanCode > 0 && scanCode < 256 ? TypedText::character(uint8_t(scanCode)) : TypedText::NO_TEXT;
  char c = 0;
  if (text != TypedText::NO_TEXT) {
    c = char(text);  // REFUSED is 0: nothing typed
  } else {
    // The high bit of a key-state byte means the key is down. Caps Lock is not consulted, so 'A'
    // without Shift becomes 'a' (65 + 32 = 97).
    bool shift = keyState && (keyState[VK_SHIFT] & 0x80);
    if (virtualKey >= 'A' && virtualKey <= 'Z') c = char(shift ? virtualKey : virtualKey + ('a' - 'A'));
    for (const VkChars& entry : kVkChars)
      if (entry.vk == virtualKey) c = shift ? entry.shifted : entry.normal;
    // Where the window system delivers text, a press without text typed no character (a dead
    // key, a key with Ctrl): only the control keys keep theirs.
    if (TypedText::deliversText() && uint8_t(c) >= 0x20) c = 0;
  }
  if (!c) return 0;
  // The step through uint8_t stops sign extension where char is signed: byte 0xE9 is stored as
  // 0x00E9, not 0xFFE9.
  if (out) *out = WORD(uint8_t(c));
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  SDL_Window* sdl = window ? sdlWindowOf(window) : nullptr;
  if (!sdl || !rect) return FALSE;
  const SDL_Rect area = windowArea(sdl);
  *rect = RECT{area.x, area.y, area.x + area.w, area.y + area.h};
  return TRUE;
}

int GetSystemMetrics(int index) {
  SDL_DisplayMode mode{};
  // Without SDL video or a desktop mode the size falls back to 1024x768, so mouse_event still has
  // a screen to scale to.
  bool known = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0;
  switch (index) {
    case SM_CXSCREEN: return known ? mode.w : 1024;
    case SM_CYSCREEN: return known ? mode.h : 768;
    default: return 0;
  }
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, uintptr_t) {
  if (!(flags & MOUSEEVENTF_MOVE) || !(flags & MOUSEEVENTF_ABSOLUTE)) return;
  // On a screen 1024 pixels wide, dx 32768 gives 32768 * 1024 / 65535 = 512.008, rounded to 512.
  POINT point{LONG(std::lround(double(dx) * GetSystemMetrics(SM_CXSCREEN) / 65535.0)),
              LONG(std::lround(double(dy) * GetSystemMetrics(SM_CYSCREEN) / 65535.0))};
  // Stored before the video check, so GetCursorPos reports the placement even when there is no
  // pointer to warp.
  placedCursor = point;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // SDL's window warp takes window-relative coordinates, hence the subtraction of the window's
  // origin; a point outside both candidate windows is warped in desktop coordinates.
  if (SDL_Window* window = windowAt(point.x, point.y)) {
    int left = 0, top = 0;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_WarpMouseInWindow(window, point.x - left, point.y - top);
  } else {
    SDL_WarpMouseGlobal(point.x, point.y);
  }
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  if (placedCursor) {
    *point = *placedCursor;
    return TRUE;
  }
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *point = POINT{x, y};
  return TRUE;
}
