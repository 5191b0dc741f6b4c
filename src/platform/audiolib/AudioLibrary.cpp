#include "platform/audiolib/AudioLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiolib/AudioDriverStart.h"
#include "platform/audiolib/Mixer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD VERSION = 0x02040000;
constexpr int MIN_FREQ = 8000, MAX_FREQ = 192000;
constexpr double MAX_SILENT_ADVANCE = 10.0;  // seconds mixed at most per catch-up of device 0
constexpr int SCRATCH_FRAMES = 1024;
// A lost output (the sound server restarted, the headset unplugged) is opened again this often.
constexpr std::chrono::milliseconds REOPEN_EVERY{1000};

void closeOutput();

struct Library {
  ~Library() { closeOutput(); }

  std::unique_ptr<Mixer> mixer;
  int openDevice = 0;  // number of the open device while a mixer exists (-1 default, 0 silent)
  // The SDL device playing it; 0 while the output is silent or lost (then the mixer runs on the
  // clock as device 0's does). Changed only with `deviceMutex` held, which every call on the
  // mixer holds too.
  std::atomic<SDL_AudioDeviceID> sdlDevice{0};
  std::recursive_mutex deviceMutex;
  Clock::time_point lostAt;  // when the output was last found lost (tried again from then on)
  std::atomic<bool> bFailDevices{false};
  std::atomic<bool> bLoseDeviceForTests{false};
  int lastError = BASS_OK;
  std::atomic<bool> bManualClock{false};
  Clock::time_point lastPump;
  double pendingFrames = 0.0;
  float scratch[SCRATCH_FRAMES * 2] = {};
  DWORD globalVolumes[3] = {10000, 10000, 10000};  // sample, stream, music
  std::vector<std::string> deviceNames;
  std::string driverName;
  std::atomic<float> cpu{0.0f};
  std::thread updater;
  std::mutex updaterMutex;
  std::condition_variable updaterWake;
  bool bUpdaterStop = false;
};

Library lib;

DWORD bufferFrames(int rate) { return rate > 32000 ? 1024 : 512; }

BOOL fail(int code) {
  lib.lastError = code;
  return FALSE;
}

BOOL result(int code) {
  lib.lastError = code;
  return code == BASS_OK ? TRUE : FALSE;
}

// Serialises a call with the audio callback of the open device, and with the device's change.
class DeviceLock {
public:
  DeviceLock() : guard(lib.deviceMutex), device(lib.sdlDevice) {
    if (device) SDL_LockAudioDevice(device);
  }
  ~DeviceLock() {
    if (device) SDL_UnlockAudioDevice(device);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

private:
  std::lock_guard<std::recursive_mutex> guard;
  SDL_AudioDeviceID device;
};

// Device 0 has no callback, nor has a lost output: it catches up with the wall clock whenever the
// library is called.
void pumpSilentDevice() {
  std::lock_guard<std::recursive_mutex> guard(lib.deviceMutex);
  Clock::time_point now = Clock::now();
  double elapsed = std::chrono::duration<double>(now - lib.lastPump).count();
  lib.lastPump = now;
  if (!lib.mixer || lib.sdlDevice || lib.bManualClock ||
      lib.mixer->getOutputState() != Mixer::RUNNING)
    return;
  lib.pendingFrames += std::min(elapsed, MAX_SILENT_ADVANCE) * lib.mixer->getOutputRate();
  while (lib.pendingFrames >= 1.0) {
    int frames = static_cast<int>(std::min<double>(lib.pendingFrames, SCRATCH_FRAMES));
    lib.mixer->render(lib.scratch, frames);
    lib.pendingFrames -= frames;
  }
}

// The checks every call on an open output starts with.
bool ready() {
  if (!lib.mixer) return fail(BASS_ERROR_INIT);
  pumpSilentDevice();
  return true;
}

void audioCallback(void*, Uint8* stream, int length) {
  int frames = length / static_cast<int>(2 * sizeof(float));
  float* out = reinterpret_cast<float*>(stream);
  if (lib.bManualClock || !lib.mixer) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  Uint64 start = SDL_GetPerformanceCounter();
  lib.mixer->mix(out, frames);
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
  lib.cpu = static_cast<float>(100.0 * spent * lib.mixer->getOutputRate() / std::max(frames, 1));
}

int openSdlDevice(int device, int freq);

// The output's SDL device has stopped for good (SDL disables a device whose server or hardware
// went away): it is closed, and the mixer runs on the clock until it opens again.
void dropLostDevice() {
  const SDL_AudioDeviceID device = lib.sdlDevice;
  const bool bLost = lib.bLoseDeviceForTests.exchange(false) || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
  if (!bLost) return;
  std::lock_guard<std::recursive_mutex> guard(lib.deviceMutex);
  SDL_CloseAudioDevice(device);
  lib.sdlDevice = 0;
  lib.lastPump = Clock::now();
  lib.pendingFrames = 0.0;
  lib.lostAt = Clock::now() - REOPEN_EVERY;
}

// A lost output is opened again, the device it had (or, gone, the default one) at the mixer's
// rate, every REOPEN_EVERY until it opens; the sounds playing go on where the clock has them.
void reopenLostDevice() {
  const Clock::time_point now = Clock::now();
  if (now - lib.lostAt < REOPEN_EVERY) return;
  lib.lostAt = now;
  std::lock_guard<std::recursive_mutex> guard(lib.deviceMutex);
  pumpSilentDevice();
  const int rate = lib.mixer->getOutputRate();
  if (openSdlDevice(lib.openDevice, rate) != BASS_OK && lib.openDevice > 0) openSdlDevice(-1, rate);
  if (lib.sdlDevice) SDL_PauseAudioDevice(lib.sdlDevice, 0);
}

// While an output device is open: the streams kept fed, and a lost device opened again.
void updaterLoop() {
  std::unique_lock<std::mutex> wait(lib.updaterMutex);
  while (!lib.updaterWake.wait_for(wait, std::chrono::milliseconds(20), [] { return lib.bUpdaterStop; })) {
    if (lib.sdlDevice) dropLostDevice();
    if (!lib.sdlDevice) reopenLostDevice();
    DeviceLock lock;
    if (lib.sdlDevice && !lib.bManualClock) lib.mixer->updateStreams();
  }
}

// Started once and kept for the process: quitting it joins the driver's own threads, which a loaded
// machine may not run for many seconds.
bool startSdlAudio() {
  if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
  if (!AudioDriverStart::start()) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  lib.driverName = driver ? driver : "";
  return true;
}

void listDevices() {
  lib.deviceNames.assign(1, "No sound");
  if (!startSdlAudio()) return;
  int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    lib.deviceNames.push_back(name ? name : "");
  }
}

int openSdlDevice(int device, int freq) {
  if (lib.bFailDevices) return BASS_ERROR_DRIVER;
  if (!startSdlAudio()) return BASS_ERROR_DRIVER;
  SDL_AudioSpec want{};
  want.freq = freq;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames(freq));
  want.callback = audioCallback;
  const char* name = device > 0 && size_t(device) < lib.deviceNames.size() ? lib.deviceNames[size_t(device)].c_str() : nullptr;
  SDL_AudioSpec have{};
  lib.sdlDevice = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  return lib.sdlDevice ? BASS_OK : BASS_ERROR_DRIVER;
}

void stopUpdater() {
  if (!lib.updater.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lib.updaterMutex);
    lib.bUpdaterStop = true;
  }
  lib.updaterWake.notify_all();
  lib.updater.join();
  lib.bUpdaterStop = false;
}

void applyGlobalVolumes() {
  for (DWORD option = BASS_CONFIG_GVOL_SAMPLE; option <= BASS_CONFIG_GVOL_MUSIC; ++option)
    lib.mixer->setGlobalVolume(option, lib.globalVolumes[option - BASS_CONFIG_GVOL_SAMPLE]);
}

}  // namespace

DWORD BASS_GetVersion() { return VERSION; }

BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
  if (device == 0 || lib.deviceNames.empty()) listDevices();
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  if (device >= lib.deviceNames.size()) return fail(BASS_ERROR_DEVICE);
  info->name = lib.deviceNames[device].c_str();
  info->driver = device == 0 || lib.driverName.empty() ? nullptr : lib.driverName.c_str();
  info->flags = BASS_DEVICE_ENABLED;
  if (device == 1) info->flags |= BASS_DEVICE_DEFAULT;
  bool open = lib.mixer && (static_cast<int>(device) == lib.openDevice ||
                            (device == 1 && lib.openDevice == -1));
  if (open) info->flags |= BASS_DEVICE_INIT;
  return result(BASS_OK);
}

// A rate outside what outputs take is brought into range rather than refused.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid) {
  if (lib.mixer) return fail(BASS_ERROR_ALREADY);
  if (lib.deviceNames.empty()) listDevices();
  if (device < -1 || device >= static_cast<int>(lib.deviceNames.size())) return fail(BASS_ERROR_DEVICE);
  int rate = static_cast<int>(std::clamp<DWORD>(freq, MIN_FREQ, MAX_FREQ));
  if (device != 0) {
    int error = openSdlDevice(device, rate);
    if (error != BASS_OK) return fail(error);
  }
  {
    DeviceLock lock;
    lib.mixer = std::make_unique<Mixer>(rate);
    applyGlobalVolumes();
  }
  lib.openDevice = device;
  lib.lastPump = Clock::now();
  lib.pendingFrames = 0.0;
  if (lib.sdlDevice) {
    SDL_PauseAudioDevice(lib.sdlDevice, 0);
    lib.updater = std::thread(updaterLoop);
  }
  return result(BASS_OK);
}

int BASS_ErrorGetCode() { return lib.lastError; }

BOOL BASS_GetInfo(BASS_INFO* info) {
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  if (!ready()) return FALSE;
  *info = BASS_INFO{};
  info->flags = 0x10 | 0x100 | 0x200 | 0x800;  // continuous rate, mono, stereo, 16-bit
  info->minrate = 100;
  info->maxrate = 100000;
  info->minbuf = 1000u * bufferFrames(lib.mixer->getOutputRate()) / lib.mixer->getOutputRate();
  info->latency = lib.sdlDevice ? info->minbuf : 0;
  info->initflags = BASS_DEVICE_3D;
  info->speakers = 2;
  info->freq = static_cast<DWORD>(lib.mixer->getOutputRate());
  return result(BASS_OK);
}

namespace {
void closeOutput() {
  stopUpdater();
  std::lock_guard<std::recursive_mutex> guard(lib.deviceMutex);
  if (lib.sdlDevice) SDL_CloseAudioDevice(lib.sdlDevice);
  lib.sdlDevice = 0;
  lib.mixer.reset();
  lib.openDevice = 0;
  lib.cpu = 0.0f;
  lib.deviceNames.clear();
}
}  // namespace

BOOL BASS_Free() {
  if (!lib.mixer) return fail(BASS_ERROR_INIT);
  closeOutput();
  return result(BASS_OK);
}

namespace {
BOOL setOutput(Mixer::OutputState state) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  if (state == Mixer::STOPPED) lib.mixer->stopAll();
  lib.mixer->setOutputState(state);
  return result(BASS_OK);
}
}  // namespace

BOOL BASS_Start() { return setOutput(Mixer::RUNNING); }
BOOL BASS_Stop() { return setOutput(Mixer::STOPPED); }
BOOL BASS_Pause() { return setOutput(Mixer::PAUSED); }

BOOL BASS_Update(DWORD length) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  lib.mixer->updateStreams();
  return result(BASS_OK);
}

float BASS_GetCPU() { return lib.cpu; }

BOOL BASS_SetConfig(DWORD option, DWORD value) {
  if (option < BASS_CONFIG_GVOL_SAMPLE || option > BASS_CONFIG_GVOL_MUSIC) return fail(BASS_ERROR_ILLTYPE);
  if (value > 10000) return fail(BASS_ERROR_ILLPARAM);
  lib.globalVolumes[option - BASS_CONFIG_GVOL_SAMPLE] = value;
  if (lib.mixer) {
    pumpSilentDevice();
    DeviceLock lock;
    lib.mixer->setGlobalVolume(option, value);
  }
  return result(BASS_OK);
}

DWORD BASS_SampleLoad(BOOL mem, const void* file, uint64_t offset, DWORD length, DWORD max,
                      DWORD flags) {
  if (!ready()) return 0;
  if (!mem || !file) return fail(BASS_ERROR_FILEOPEN);
  DWORD handle = 0;
  DeviceLock lock;
  lib.lastError = lib.mixer->loadSample(static_cast<const unsigned char*>(file) + offset, length, max, flags, handle);
  return handle;
}

BOOL BASS_SampleGetInfo(DWORD handle, BASS_SAMPLE* info) {
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->getSampleInfo(handle, *info));
}

DWORD BASS_SampleGetChannel(DWORD handle, BOOL onlynew) {
  if (!ready()) return 0;
  DWORD channel = 0;
  DeviceLock lock;
  lib.lastError = lib.mixer->getChannel(handle, channel);
  return channel;
}

DWORD BASS_StreamCreateFile(BOOL mem, const void* file, uint64_t offset, uint64_t length, DWORD flags) {
  if (!ready()) return 0;
  if (!mem || !file) return fail(BASS_ERROR_FILEOPEN);
  DWORD handle = 0;
  DeviceLock lock;
  lib.lastError = lib.mixer->createStream(static_cast<const unsigned char*>(file) + offset,
                                          static_cast<size_t>(length), flags, handle);
  return handle;
}

BOOL BASS_StreamFree(DWORD handle) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->freeStream(handle));
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->play(handle, restart != FALSE));
}

BOOL BASS_ChannelStop(DWORD handle) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->stop(handle));
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  if (!ready()) return BASS_ACTIVE_STOPPED;
  DeviceLock lock;
  lib.lastError = BASS_OK;
  return lib.mixer->isActive(handle);
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->setAttribute(handle, attrib, value));
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time) {
  if (!ready()) return FALSE;
  DeviceLock lock;
  return result(lib.mixer->slideAttribute(handle, attrib, value, time));
}

Mixer* audioLibMixer() { return lib.mixer.get(); }

void audioLibSetManualClock(bool manual) {
  pumpSilentDevice();
  lib.bManualClock = manual;
  lib.lastPump = Clock::now();
}

void audioLibRender(float* out, int frames) {
  if (!lib.mixer) return;
  DeviceLock lock;
  lib.mixer->render(out, frames);
}

void audioLibFailDevicesForTests(bool fail) { lib.bFailDevices = fail; }

void audioLibLoseDeviceForTests() { lib.bLoseDeviceForTests = true; }
