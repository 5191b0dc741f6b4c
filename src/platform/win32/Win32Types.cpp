/*
 * Destroys handles through Win32Handle's virtual destructor, refusing null with FALSE.
 */
#include "platform/win32/Win32Types.h"

BOOL CloseHandle(HANDLE handle) {
  if (!handle) return FALSE;
  delete handle;
  return TRUE;
}
