#pragma once
// The few Xlib calls the window layer makes itself on an SDL window's X display, from the libX11
// that SDL has loaded (the game links no X library of its own). Not loaded on other drivers.
#include <SDL.h>
#include <SDL_syswm.h>

class X11Calls {
public:
  explicit X11Calls(SDL_Window* sdlWindow);
  ~X11Calls();
  X11Calls(const X11Calls&) = delete;
  X11Calls& operator=(const X11Calls&) = delete;
  bool loaded() const { return bLoaded; }

  // Runs the calls with the X server's errors kept from the program's handler (which ends the
  // game): a window that went away or is not viewable yet. False when one came.
  template <class Calls>
  bool trapErrors(Calls calls) const {
    failedRequests() = 0;
    const auto previous = setErrorHandler(countError);
    calls();
    sync(display, False);
    setErrorHandler(previous);
    return failedRequests() == 0;
  }

  // The atoms of a property of the root window that lists atoms (_NET_SUPPORTED); whether `atom`
  // is among them.
  bool rootListsAtom(const char* property, const char* atom) const;
  // Whether the root window has the property at all (_NET_SUPPORTING_WM_CHECK).
  bool rootHasProperty(const char* property) const;
  // Whether the window is mapped and all its ancestors are (XSetInputFocus needs that).
  bool isViewable() const;
  // The window's parent: the root, or a window manager's frame.
  Window parent() const;
  // Whether the window is viewable and takes up exactly that rectangle of the root window.
  bool coversRectangle(int x, int y, int width, int height) const;
  // The monitor (RandR's, as a desktop of several outputs has them) that holds the window's
  // centre, or failing that the first; false where RandR lists none (no libXrandr, an old server).
  bool monitorOfWindow(SDL_Rect& monitor) const;
  // The keyboard focus to the window where it is viewable (elsewhere the X server refuses it);
  // when the window goes, the keyboard follows the pointer again.
  void takeFocus() const;
  // Whether no window holds the keyboard focus: it follows the pointer (PointerRoot), or is None.
  bool isFocusUnowned() const;

  Display* display = nullptr;
  Window window = 0;
  Window root = 0;
  int screen = 0;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
  int (*xFree)(void*) = nullptr;
  int (*moveResize)(Display*, Window, int, int, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Status (*withdraw)(Display*, Window, int) = nullptr;
  int (*unmap)(Display*, Window) = nullptr;
  int (*mapRaised)(Display*, Window) = nullptr;
  int (*changeAttributes)(Display*, Window, unsigned long, XSetWindowAttributes*) = nullptr;
  Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  Status (*getAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  Bool (*translateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  int (*setInputFocus)(Display*, Window, int, Time) = nullptr;
  int (*getInputFocus)(Display*, Window*, int*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;

private:
  static int& failedRequests();
  static int countError(Display*, XErrorEvent*);
  void* library = nullptr;
  bool bLoaded = false;
};
