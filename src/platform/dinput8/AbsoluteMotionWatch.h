#pragma once
// On X11, tells for each mouse motion SDL reports whether a device placed the pointer there (a
// tablet, a touch screen, a remote desktop, XTEST's absolute motion, another program's warp) or
// a mouse stepped it. XInput 2's raw motion names the device of a step and carries its values;
// the core motion that follows says where the pointer went. Without X11 or XInput 2 every motion
// reads as a step.
#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>

class AbsoluteMotionWatch {
public:
  // The raw motion that came last before a core motion.
  struct RawStep {
    bool bSeen = false;
    unsigned long time = 0;         // the server's time, as the core motion's of the same input
    bool bDeviceAbsolute = false;   // its source device's x or y axis is absolute
    bool bHasX = false, bHasY = false;
    double x = 0.0, y = 0.0;
  };
  // A core motion to (rootX, rootY) at server time `time` placed the pointer when no raw step of
  // its own came before it (a warp, XTEST's absolute motion), when its device's axes are absolute,
  // or when the raw values are the place itself (a remote desktop's pointer device).
  static bool placesPointer(const RawStep& raw, unsigned long time, int rootX, int rootY);

  // Watches the motions in the X window of `window`; watches nothing on other video drivers.
  explicit AbsoluteMotionWatch(SDL_Window* window);
  ~AbsoluteMotionWatch();
  AbsoluteMotionWatch(const AbsoluteMotionWatch&) = delete;
  AbsoluteMotionWatch& operator=(const AbsoluteMotionWatch&) = delete;

  // Whether a device placed the pointer for this motion, taken from SDL's queue in the order SDL
  // reported them; false for a motion the watch did not see placed.
  bool wasPlaced(const SDL_MouseMotionEvent& motion);

private:
  struct Verdict {
    Uint32 windowId = 0;
    Sint32 x = 0, y = 0;
    bool bPlaced = false;
  };
  struct XInputCalls;

  static int SDLCALL onEvent(void* self, SDL_Event* event);
  void onSystemEvent(const SDL_SysWMmsg& message);
  bool isDeviceAbsolute(int deviceId);
  bool selectEvents();

  XInputCalls* calls = nullptr;
  bool bWatching = false;
  SDL_bool bSystemEventsBefore = SDL_FALSE;
  unsigned long xWindow = 0;
  RawStep raw;
  bool bCurrentPlaced = false;    // the verdict on the core motion SDL is handling now
  bool bCurrentFromCore = false;  // SDL is handling a core motion
  bool bVerdictOpen = false;      // the last verdict waits for its XInput 2 motion
  static constexpr size_t kVerdicts = 256;
  std::array<Verdict, kVerdicts> verdicts{};
  size_t firstVerdict = 0, verdictCount = 0;
  std::array<int8_t, 256> deviceAbsolute{};  // -1 unknown, 0 relative, 1 absolute; by device id
};
