// The DirectInput object over SDL2: creates the system devices and enumerates SDL joysticks.
#include <SDL.h>

#include <cstring>

#include "platform/dinput8/SdlInputDevice.h"
#include "platform/dinput8/dinput.h"

// SdlInputDevice::SetDataFormat compares the address of these objects, so a copy with equal
// contents is refused. The size is what GetDeviceState requires of the caller's buffer.
const DIDATAFORMAT c_dfDIKeyboard = {256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIJOYSTATE)};

const GUID IID_IDirectInput8 = {0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

void failJoystickPropertiesForTests(bool fail) { SdlInputDevice::bFailJoystickProperties = fail; }

namespace {

constexpr uint32_t kJoystickGuidMark = 0x514A4F59;  // instance GUIDs of joysticks: Data2 holds the index

bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

void copyName(char (&target)[260], const char* name) {
  std::strncpy(target, name ? name : "", sizeof(target) - 1);
  // strncpy writes no terminator when the name fills the space, so names are cut to 259 characters
  // and ended here.
  target[sizeof(target) - 1] = '\0';
}

DIDEVICEINSTANCEA joystickInstance(int index) {
  DIDEVICEINSTANCEA instance{};
  instance.dwSize = sizeof(instance);
  // SDL's device index shifts as joysticks come and go, so this GUID names the same joystick only
  // while the list is unchanged.
  instance.guidInstance = {kJoystickGuidMark, uint16_t(index), 0, {}};
  SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
  std::memcpy(&instance.guidProduct, product.data, sizeof(GUID));
  instance.dwDevType = DI8DEVCLASS_GAMECTRL;
  const char* name = SDL_JoystickNameForIndex(index);
  copyName(instance.tszInstanceName, name);
  copyName(instance.tszProductName, name);
  return instance;
}

// Devices follow their own window's focus, so SDL must not drop joystick input while no
// window of the process has focus (always so headless).
bool initJoysticks() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL counts subsystem initialisations; a successful one is paired with the quit in the
  // destructor of SdlDirectInput.
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

class SdlDirectInput : public IDirectInput8 {
public:
  SdlDirectInput() : bJoysticks(initJoysticks()) {}

  HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** device, void* outer) override {
    if (!device || outer) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (sameGuid(guid, GUID_SysKeyboard)) *device = new SdlInputDevice(SdlInputDevice::KEYBOARD, nullptr);
    if (sameGuid(guid, GUID_SysMouse)) *device = new SdlInputDevice(SdlInputDevice::MOUSE, nullptr);
    // Data2 is compared as an int, so a negative count from SDL rejects the GUID just as an index
    // past the end does. The opened joystick then belongs to the device, which closes it in its
    // destructor.
    if (guid.Data1 == kJoystickGuidMark && bJoysticks && guid.Data2 < SDL_NumJoysticks())
      if (SDL_Joystick* joystick = SDL_JoystickOpen(guid.Data2))
        *device = new SdlInputDevice(SdlInputDevice::JOYSTICK, joystick);
    return *device ? DI_OK : DIERR_DEVICENOTREG;
  }

  HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD) override {
    if (!callback) return DIERR_INVALIDPARAM;
    // Keyboard and mouse are not listed; asking for their class succeeds without a callback, and
    // so does a failed joystick start.
    if (!bJoysticks || (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL)) return DI_OK;
    // Lets SDL notice joysticks plugged in or removed since the last update before they are
    // counted.
    SDL_JoystickUpdate();
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      DIDEVICEINSTANCEA instance = joystickInstance(index);
      if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  ULONG Release() override {
    // There is no reference count: the first Release destroys the object, and the private
    // destructor keeps callers from deleting it directly.
    delete this;
    return 0;
  }

private:
  ~SdlDirectInput() override {
    if (bJoysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  const bool bJoysticks;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& iid, void** out, void* outer) {
  if (!out || outer || version != DIRECTINPUT_VERSION) return DIERR_INVALIDPARAM;
  *out = nullptr;
  // out is already null at this point, so a caller asking for another interface gets no stale
  // pointer.
  if (!sameGuid(iid, IID_IDirectInput8)) return HRESULT(0x80004002u);  // E_NOINTERFACE
  *out = static_cast<IDirectInput8*>(new SdlDirectInput);
  return DI_OK;
}
