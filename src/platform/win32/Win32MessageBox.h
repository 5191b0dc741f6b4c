#pragma once
// Modal message box. Shown only where a user can answer it (hasInteractiveDisplay);
// headless it returns IDOK at once without blocking. The box goes when its process ends.
#include "platform/win32/Win32Types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr int IDOK = 1;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Tests: sees every message box's text, caption and type before it is shown or skipped
// (null: none).
using MessageBoxObserver = void (*)(const char* text, const char* caption, UINT type);
void setMessageBoxObserverForTests(MessageBoxObserver observer);
