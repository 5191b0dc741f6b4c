/*
 * Gives the X11 full-screen code its Xlib calls by looking each function up at run time in the
 * libX11 already in the process. The constructor takes the display and window from SDL and fills
 * the function pointers. The other methods call through those pointers unchecked, so a caller must
 * see loaded() return true first. Where a window may vanish or a request be refused, the calls run
 * inside trapErrors, which counts the server's errors in one process-wide counter.
 */
#include "platform/win32/X11Calls.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <cstdint>

namespace {
// Writes null to the pointer when the name is missing, so the constructor's && chain stops there
// and leaves the later pointers null.
template <class Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}
}  // namespace

X11Calls::X11Calls(SDL_Window* sdlWindow) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be set before
  // SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // RTLD_NOLOAD yields a handle only if the library is already loaded, but still takes a
  // reference, which the destructor gives back.
  library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  // Both stay SDL's; the destructor closes neither.
  display = info.info.x11.display;
  window = info.info.x11.window;
  Window (*defaultRoot)(Display*) = nullptr;
  int (*defaultScreen)(Display*) = nullptr;
  bLoaded = find(library, "XDefaultRootWindow", defaultRoot) && find(library, "XDefaultScreen", defaultScreen) &&
            find(library, "XInternAtom", internAtom) && find(library, "XGetWindowProperty", getProperty) &&
            find(library, "XFree", xFree) && find(library, "XMoveResizeWindow", moveResize) &&
            find(library, "XFlush", flush) && find(library, "XSync", sync) &&
            find(library, "XWithdrawWindow", withdraw) && find(library, "XUnmapWindow", unmap) &&
            find(library, "XMapRaised", mapRaised) && find(library, "XChangeWindowAttributes", changeAttributes) &&
            find(library, "XQueryTree", queryTree) && find(library, "XGetWindowAttributes", getAttributes) &&
            find(library, "XTranslateCoordinates", translateCoordinates) &&
            find(library, "XSetInputFocus", setInputFocus) && find(library, "XGetInputFocus", getInputFocus) && find(library, "XSetErrorHandler", setErrorHandler);
  if (!bLoaded) return;
  root = defaultRoot(display);
  screen = defaultScreen(display);
}

X11Calls::~X11Calls() {
  if (library) dlclose(library);
}

// Shared by all instances and zeroed at the start of each trapErrors, so traps must not be nested:
// an inner one would wipe the outer one's count.
int& X11Calls::failedRequests() {
  static int count = 0;
  return count;
}

int X11Calls::countError(Display*, XErrorEvent*) {
  ++failedRequests();
  return 0;
}

bool X11Calls::rootHasProperty(const char* property) const {
  // With True the atom is not created: 0 means that no client ever named it, so the property
  // cannot exist.
  const Atom name = internAtom(display, property, True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property also reads as Success, with a count of 0, so the count decides; an empty
  // property is reported as absent.
  const bool bFound = name != 0 && getProperty(display, root, name, 0, 1, False, AnyPropertyType, &type, &format,
                                               &count, &after, &data) == Success && count > 0;
  if (data) xFree(data);
  return bFound;
}

bool X11Calls::rootListsAtom(const char* property, const char* atom) const {
  const Atom name = internAtom(display, property, True), wanted = internAtom(display, atom, True);
  if (name == 0 || wanted == 0) return false;
  bool bListed = false;
  constexpr long kChunk = 256;  // atoms read at a time
  // Offsets are in 32-bit units, one per atom. With 300 atoms the first read returns 256 and
  // leaves 176 bytes, the second starts at 256, returns 44 and leaves none.
  for (long offset = 0;; offset += kChunk) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (getProperty(display, root, name, offset, kChunk, False, XA_ATOM, &type, &format, &count, &after, &data) !=
            Success ||
        format != 32) {
      if (data) xFree(data);
      return bListed;
    }
    // Xlib returns format 32 data as an array of longs, even where a long has 64 bits, which
    // matches Atom.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !bListed; ++i) bListed = atoms[i] == wanted;
    xFree(data);
    // A property of another type gives no items but leaves bytes over, so a count of 0 must end
    // the loop too.
    if (bListed || after == 0 || count == 0) return bListed;
  }
}

bool X11Calls::isViewable() const {
  XWindowAttributes attributes{};
  return trapErrors([&] { getAttributes(display, window, &attributes); }) && attributes.map_state == IsViewable;
}

Window X11Calls::parent() const {
  Window rootOfTree = 0, parentWindow = 0, *children = nullptr;
  unsigned count = 0;
  if (!queryTree(display, window, &rootOfTree, &parentWindow, &children, &count)) return 0;
  // The server's list of children comes allocated even though only the parent is wanted.
  if (children) xFree(children);
  return parentWindow;
}

void X11Calls::takeFocus() const {
  // The window can still be unmapped between the check and the request, so the request is trapped
  // as well.
  if (isViewable()) trapErrors([&] { setInputFocus(display, window, RevertToPointerRoot, CurrentTime); });
}

bool X11Calls::isFocusUnowned() const {
  Window focus = 0;
  int revert = 0;
  getInputFocus(display, &focus, &revert);
  return focus == PointerRoot || focus == None;
}

bool X11Calls::coversRectangle(int x, int y, int width, int height) const {
  XWindowAttributes attributes{};
  int rootX = 0, rootY = 0;
  Window child = 0;
  bool bCovers = false;
  trapErrors([&] {
    // The attributes' own x and y are relative to the parent, perhaps a frame, so the window's
    // origin is translated to root coordinates.
    bCovers = getAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
              translateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child) != 0;
  });
  return bCovers && rootX == x && rootY == y && attributes.width == width && attributes.height == height;
}

bool X11Calls::monitorOfWindow(SDL_Rect& monitor) const {
  // Loaded once for the process and never let go: its first call hooks the display's close, and
  // those hooks must still be there when the display goes.
  static void* const randr = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!randr) return false;
  XRRMonitorInfo* (*getMonitors)(Display*, Window, Bool, int*) = nullptr;
  void (*freeMonitors)(XRRMonitorInfo*) = nullptr;
  XWindowAttributes attributes{};
  int x = 0, y = 0, count = 0;
  Window child = 0;
  XRRMonitorInfo* monitors = nullptr;
  if (find(randr, "XRRGetMonitors", getMonitors) && find(randr, "XRRFreeMonitors", freeMonitors)) {
    trapErrors([&] {
      if (getAttributes(display, window, &attributes) != 0)
        translateCoordinates(display, window, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);
      monitors = getMonitors(display, root, True, &count);
    });
  }
  // Of the monitors that hold the centre the smallest (one may be declared over several outputs).
  bool bFound = false, bHeld = false;
  for (int i = 0; monitors && i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    // Right and bottom edges are exclusive: with two 1920 wide monitors side by side, x = 1920
    // belongs to the second only.
    const bool bHolds = x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height;
    const bool bSmaller = int64_t(m.width) * m.height < int64_t(monitor.w) * monitor.h;
    // The first usable monitor is a fallback, replaced by any that holds the centre, and then only
    // by a smaller holder. For a centre at (2500, 500), 1920x1080 at x = 0 is taken first,
    // 1920x1080 at x = 1920 replaces it, and 3840x1080 at x = 0 is skipped as larger.
    if (m.width <= 0 || m.height <= 0 || (bHeld && (!bHolds || !bSmaller)) || (bFound && !bHeld && !bHolds)) continue;
    monitor = {m.x, m.y, m.width, m.height};
    bFound = true;
    bHeld = bHolds;
  }
  if (monitors) freeMonitors(monitors);
  // When false, monitor is left unwritten, and cover() asks SDL for the display's bounds instead.
  return bFound;
}
