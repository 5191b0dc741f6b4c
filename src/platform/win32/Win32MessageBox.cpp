#include "platform/win32/Win32MessageBox.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/win32/Win32Window.h"

namespace {
MessageBoxObserver observerForTests = nullptr;
// The process that shows a box while it does, else 0.
std::atomic<pid_t> boxOwner{0};

// SDL shows an X11 box from a child process it forks and waits for. That child ends with its
// owner (a close signal that ends the owner takes the box along) and at a SIGTERM of its own.
void onForkedChild() {
  const pid_t owner = boxOwner.load();
  if (owner == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != owner) _exit(1);  // the owner ended before the line above
}

void boxesEndWithTheirOwner() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, onForkedChild); });
}
}  // namespace

void setMessageBoxObserverForTests(MessageBoxObserver observer) { observerForTests = observer; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  if (observerForTests) observerForTests(text, caption, type);
  if (!hasInteractiveDisplay()) return IDOK;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  boxesEndWithTheirOwner();
  boxOwner.store(getpid());
  SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr);
  boxOwner.store(0);
  return IDOK;
}
