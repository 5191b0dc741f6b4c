#pragma once
// The Win32 user functions the input code calls: the character of a key (MapVirtualKeyA,
// ToAscii), the keyboard layout, the window rectangle, screen metrics and placing the cursor.
// The window rectangle is the client area on the desktop, so the fixed-frame metrics are 0.
#include "platform/dinput8/dinput.h"
#include "platform/win32/Win32Window.h"

constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr int VK_SHIFT = 0x10;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

// MAPVK_VSC_TO_VK: scan code (0..0x7F, no extended prefix) to virtual key; MAPVK_VK_TO_CHAR:
// virtual key to the character its key cap shows on the US layout (upper-case letters); 0 when
// there is none.
UINT MapVirtualKeyA(UINT code, UINT mapType);
// The character the key typed: with the key's scan code, the text its last press delivered in
// the current code page (TypedText); without text, the US layout's character of the virtual key
// under the 256-byte key state (only VK_SHIFT is looked at). 1 and the character in *out, or 0
// when the key types nothing.
int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* out, UINT flags);
// The active keyboard layout: a new value after each change of layout (thread ignored).
using HKL = uintptr_t;
HKL GetKeyboardLayout(DWORD thread);
BOOL GetWindowRect(HWND window, RECT* rect);
int GetSystemMetrics(int index);
// Absolute moves take 0..65535 over the screen; the cursor goes there.
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, uintptr_t extraInfo);
// Where the cursor was last placed (or the system's cursor when never placed).
BOOL GetCursorPos(POINT* point);
