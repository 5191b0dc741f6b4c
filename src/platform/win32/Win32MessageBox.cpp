#include "platform/win32/Win32MessageBox.h"

#include <SDL.h>

#include "platform/win32/Win32Window.h"

namespace {
MessageBoxObserver observerForTests = nullptr;
}  // namespace

void setMessageBoxObserverForTests(MessageBoxObserver observer) { observerForTests = observer; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  if (observerForTests) observerForTests(text, caption, type);
  if (!hasInteractiveDisplay()) return IDOK;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr);
  return IDOK;
}
