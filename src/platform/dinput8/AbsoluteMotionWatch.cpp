/*
 * Sorts SDL's mouse motions into placed and stepped ones by reading the X11 events behind them.
 * The constructor extends the XInput 2 selection on the root window, turns on SDL's system events
 * and installs onEvent, which then sees events as SDL queues them. X messages go to onSystemEvent,
 * which remembers the latest raw motion and judges the pointer motion after it; each SDL motion
 * stores that judgement in a ring of verdicts. wasPlaced takes verdicts out later, so it depends
 * on motions being asked about in the order they were queued.
 */
#include "platform/dinput8/AbsoluteMotionWatch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The Xlib and XInput 2 calls the watch makes, from the libraries SDL has loaded.
struct AbsoluteMotionWatch::XInputCalls {
  explicit XInputCalls(Display* display) : display(display) {
    // RTLD_NOLOAD yields a handle only if Xlib is already in the process, so the calls run in the
    // same library that owns SDL's display. Null here, or for libXi, leaves the function pointers
    // null and loaded() false.
    x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    xi = dlopen("libXi.so.6", RTLD_NOW);
    if (!x11 || !xi) return;
    queryExtension = reinterpret_cast<decltype(queryExtension)>(dlsym(x11, "XQueryExtension"));
    defaultRoot = reinterpret_cast<decltype(defaultRoot)>(dlsym(x11, "XDefaultRootWindow"));
    xFree = reinterpret_cast<decltype(xFree)>(dlsym(x11, "XFree"));
    setErrorHandler = reinterpret_cast<decltype(setErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
    queryDevice = reinterpret_cast<decltype(queryDevice)>(dlsym(xi, "XIQueryDevice"));
    freeDeviceInfo = reinterpret_cast<decltype(freeDeviceInfo)>(dlsym(xi, "XIFreeDeviceInfo"));
    selectedEvents = reinterpret_cast<decltype(selectedEvents)>(dlsym(xi, "XIGetSelectedEvents"));
    selectEvents = reinterpret_cast<decltype(selectEvents)>(dlsym(xi, "XISelectEvents"));
  }
  // Runs the calls with the X server's errors ignored (a device unplugged meanwhile), not
  // reported to the program's handler; false when one came.
  template <class Calls>
  bool trapErrors(Calls calls) {
    // An X error handler is a plain function without a user argument, so the lambda can capture
    // nothing and reports through a static.
    static bool bFailed;
    bFailed = false;
    const XErrorHandler previous = setErrorHandler([](Display*, XErrorEvent*) {
      bFailed = true;
      return 0;
    });
    calls();
    // Requests are buffered and their errors arrive later. The sync brings them in while the trap
    // is still set; without it they would reach the restored handler and bFailed would stay false.
    sync(display, False);
    setErrorHandler(previous);
    return !bFailed;
  }
  ~XInputCalls() {
    if (xi) dlclose(xi);
    if (x11) dlclose(x11);
  }
  XInputCalls(const XInputCalls&) = delete;
  XInputCalls& operator=(const XInputCalls&) = delete;
  bool loaded() const {
    return queryExtension && defaultRoot && xFree && setErrorHandler && sync && queryDevice && freeDeviceInfo && selectedEvents &&
           selectEvents;
  }

  Display* display;
  void* x11 = nullptr;
  void* xi = nullptr;
  int opcode = 0;
  Bool (*queryExtension)(Display*, const char*, int*, int*, int*) = nullptr;
  Window (*defaultRoot)(Display*) = nullptr;
  int (*xFree)(void*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  XIDeviceInfo* (*queryDevice)(Display*, int, int*) = nullptr;
  void (*freeDeviceInfo)(XIDeviceInfo*) = nullptr;
  XIEventMask* (*selectedEvents)(Display*, Window, int*) = nullptr;
  int (*selectEvents)(Display*, Window, XIEventMask*, int) = nullptr;
};

bool AbsoluteMotionWatch::placesPointer(const RawStep& step, unsigned long time, int rootX, int rootY) {
  // A raw step belongs to the motion only if both carry the same server time: a step at 5000 does
  // not explain a motion at 5010, which therefore counts as placed.
  if (!step.bSeen || step.time != time) return true;
  if (step.bDeviceAbsolute) return true;
  // Raw values (812.4, 300.0) match a pointer at (812, 300) and read as a place; a mouse's step of
  // (3, -1) ending at that point does not.
  return step.bHasX && step.bHasY && std::lround(step.x) == rootX && std::lround(step.y) == rootY;
}

AbsoluteMotionWatch::AbsoluteMotionWatch(SDL_Window* window) {
  // The array starts as zeros, which would read as "relative" for every device, so it is set to
  // unknown before the first lookup.
  deviceAbsolute.fill(-1);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  calls = new XInputCalls(info.info.x11.display);
  xWindow = info.info.x11.window;
  // On failure calls stays allocated for the destructor to delete, and bWatching stays false, so
  // wasPlaced answers false.
  if (!selectEvents()) return;
  bSystemEventsBefore = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE ? SDL_TRUE : SDL_FALSE;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(&AbsoluteMotionWatch::onEvent, this);
  bWatching = true;
}

AbsoluteMotionWatch::~AbsoluteMotionWatch() {
  if (bWatching) {
    // The watch goes before calls is deleted, because onEvent reaches through calls for every
    // generic event.
    SDL_DelEventWatch(&AbsoluteMotionWatch::onEvent, this);
    if (!bSystemEventsBefore) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  }
  delete calls;
}

// Raw motion of every master device on the root window, and the device list's changes, added to
// what the connection (SDL's) selected there already.
bool AbsoluteMotionWatch::selectEvents() {
  if (!calls->loaded()) return false;
  int event = 0, error = 0;
  if (!calls->queryExtension(calls->display, "XInputExtension", &calls->opcode, &event, &error)) return false;
  const Window root = calls->defaultRoot(calls->display);
  struct Selection {
    int deviceId;
    std::vector<unsigned char> mask;
  } selections[] = {{XIAllMasterDevices, {}}, {XIAllDevices, {}}};
  int count = 0;
  XIEventMask* current = nullptr;
  // Selecting events replaces the connection's earlier mask for the same device and window. The
  // current masks are therefore read first and merged, or SDL would lose the events it had asked
  // for there.
  if (!calls->trapErrors([&] { current = calls->selectedEvents(calls->display, root, &count); })) return false;
  if (XIEventMask* masks = current) {
    for (int i = 0; i < count; ++i)
      for (Selection& selection : selections)
        if (masks[i].deviceid == selection.deviceId) selection.mask.assign(masks[i].mask, masks[i].mask + masks[i].mask_len);
    calls->xFree(masks);
  }
  // A mask from the server may be shorter than the bits set below need, or absent. It is padded
  // with zeros to the full length, and a longer one is kept whole.
  for (Selection& selection : selections) selection.mask.resize(std::max<size_t>(selection.mask.size(), XIMaskLen(XI_LASTEVENT)));
  XISetMask(selections[0].mask.data(), XI_RawMotion);
  XISetMask(selections[1].mask.data(), XI_HierarchyChanged);
  XIEventMask masks[2];
  for (int i = 0; i < 2; ++i)
    masks[i] = XIEventMask{selections[i].deviceId, int(selections[i].mask.size()), selections[i].mask.data()};
  int result = !Success;
  return calls->trapErrors([&] { result = calls->selectEvents(calls->display, root, masks, 2); }) && result == Success;
}

// Called as SDL queues each event. A core motion's system event comes before the motion SDL
// makes of it; an XInput 2 motion's comes after it.
int SDLCALL AbsoluteMotionWatch::onEvent(void* self, SDL_Event* event) {
  auto* watch = static_cast<AbsoluteMotionWatch*>(self);
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg) {
    watch->onSystemEvent(*event->syswm.msg);
  } else if (event->type == SDL_MOUSEMOTION) {
    const SDL_MouseMotionEvent& motion = event->motion;
    // The slot after the newest verdict. When the ring is full this is the oldest one: with
    // firstVerdict 10 and 256 verdicts, 266 % 256 = 10 is overwritten and firstVerdict moves to
    // 11.
    const size_t last = (watch->firstVerdict + watch->verdictCount) % kVerdicts;
    watch->verdicts[last] = Verdict{motion.windowID, motion.x, motion.y, watch->bCurrentPlaced};
    // Without a core motion behind it the verdict is provisional, and the system event that
    // follows may still correct it.
    watch->bVerdictOpen = !watch->bCurrentFromCore;
    if (watch->verdictCount < kVerdicts)
      ++watch->verdictCount;
    else
      watch->firstVerdict = (watch->firstVerdict + 1) % kVerdicts;
  }
  return 1;
}

void AbsoluteMotionWatch::onSystemEvent(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  // Kept before the reset, since only the very next X11 message can settle an open verdict;
  // whatever else arrives closes it.
  const bool bOpen = bVerdictOpen;
  bCurrentPlaced = bCurrentFromCore = bVerdictOpen = false;
  if (event.type == MotionNotify && event.xmotion.window == xWindow) {
    bCurrentPlaced = placesPointer(raw, event.xmotion.time, event.xmotion.x_root, event.xmotion.y_root);
    bCurrentFromCore = true;
    // The step is used up, so a later motion without a raw step of its own reads as placed.
    raw = RawStep{};
    return;
  }
  const XGenericEventCookie& cookie = event.xcookie;
  if (event.type != GenericEvent || cookie.extension != calls->opcode || !cookie.data) return;
  // The server can give a removed device's id to a new one, so the cached answers no longer hold.
  if (cookie.evtype == XI_HierarchyChanged) deviceAbsolute.fill(-1);
  if (cookie.evtype == XI_Motion) {
    const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data);
    if (motion->event != xWindow) return;
    const bool bPlaced =
        placesPointer(raw, motion->time, int(std::lround(motion->root_x)), int(std::lround(motion->root_y)));
    // Corrects the newest verdict in place: with firstVerdict 250 and 10 verdicts it is slot 259 %
    // 256 = 3.
    if (bOpen && verdictCount > 0) verdicts[(firstVerdict + verdictCount - 1) % kVerdicts].bPlaced = bPlaced;
    raw = RawStep{};
  }
  if (cookie.evtype != XI_RawMotion) return;
  const auto& rawEvent = *static_cast<const XIRawEvent*>(cookie.data);
  // sourceid is the physical device; the event's deviceid would be the master device, as those are
  // what was selected.
  raw = RawStep{true, rawEvent.time, isDeviceAbsolute(rawEvent.sourceid)};
  const double* value = rawEvent.valuators.values;
  for (int axis = 0; axis < rawEvent.valuators.mask_len * 8; ++axis) {
    if (!XIMaskIsSet(rawEvent.valuators.mask, axis)) continue;
    // Values are packed, one for each set bit: with bits 1 and 3 set, values[0] is axis 1 and
    // values[1] is axis 3. The pointer must advance for unused axes too.
    const double v = *value++;
    if (axis == 0) {
      raw.bHasX = true;
      raw.x = v;
    } else if (axis == 1) {
      raw.bHasY = true;
      raw.y = v;
    }
  }
}

// Asked of the server once per device (again after the device list changed).
bool AbsoluteMotionWatch::isDeviceAbsolute(int deviceId) {
  // Ids outside the table are still answered, but by a server query each time.
  const bool bCached = deviceId >= 0 && size_t(deviceId) < deviceAbsolute.size();
  if (bCached && deviceAbsolute[size_t(deviceId)] >= 0) return deviceAbsolute[size_t(deviceId)] == 1;
  int count = 0;
  bool bAbsolute = false;
  XIDeviceInfo* info = nullptr;
  // If the device has gone, info stays null and the device counts as relative.
  calls->trapErrors([&] { info = calls->queryDevice(calls->display, deviceId, &count); });
  if (info) {
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < info[i].num_classes; ++c) {
        if (info[i].classes[c]->type != XIValuatorClass) continue;
        const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(info[i].classes[c]);
        // Only axes 0 and 1 move the pointer here; an absolute axis with a higher number, such as
        // pressure, does not make the device absolute.
        bAbsolute |= valuator->number <= 1 && valuator->mode == XIModeAbsolute;
      }
    calls->freeDeviceInfo(info);
  }
  if (bCached) deviceAbsolute[size_t(deviceId)] = bAbsolute ? 1 : 0;
  return bAbsolute;
}

// A touch is a place; other motions are matched in order with what the watch saw queued (the
// verdicts before the match were of motions SDL dropped).
bool AbsoluteMotionWatch::wasPlaced(const SDL_MouseMotionEvent& motion) {
  if (!bWatching) return false;
  if (motion.which == SDL_TOUCH_MOUSEID) return true;
  for (size_t i = 0; i < verdictCount; ++i) {
    const Verdict& verdict = verdicts[(firstVerdict + i) % kVerdicts];
    if (verdict.windowId != motion.windowID || verdict.x != motion.x || verdict.y != motion.y) continue;
    const bool bPlaced = verdict.bPlaced;
    // Drops the match and everything before it: with firstVerdict 254 and a match at i = 3, the
    // ring starts at 258 % 256 = 2 and holds 4 fewer.
    firstVerdict = (firstVerdict + i + 1) % kVerdicts;
    verdictCount -= i + 1;
    return bPlaced;
  }
  // No match leaves the ring untouched, so the waiting verdicts still serve later motions.
  return false;
}
