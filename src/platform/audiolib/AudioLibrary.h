#pragma once
// Our audio library: the 22 calls, constants and results of the 2.4 interface the game uses,
// implemented over a software mixer (Mixer) in the SDL2 audio callback. Device 0 is a silent
// output that still advances every channel on the wall clock. All calls come from the main thread.
#include <cstdint>

#include "platform/win32/Win32Types.h"  // DWORD, BOOL, TRUE, FALSE

enum : int {
  BASS_OK = 0, BASS_ERROR_MEM = 1, BASS_ERROR_FILEOPEN = 2, BASS_ERROR_DRIVER = 3,
  BASS_ERROR_BUFLOST = 4, BASS_ERROR_HANDLE = 5, BASS_ERROR_FORMAT = 6, BASS_ERROR_POSITION = 7,
  BASS_ERROR_INIT = 8, BASS_ERROR_START = 9, BASS_ERROR_ALREADY = 14, BASS_ERROR_NOCHAN = 18,
  BASS_ERROR_ILLTYPE = 19, BASS_ERROR_ILLPARAM = 20, BASS_ERROR_NO3D = 21, BASS_ERROR_NOEAX = 22,
  BASS_ERROR_DEVICE = 23, BASS_ERROR_NOPLAY = 24, BASS_ERROR_FREQ = 25, BASS_ERROR_NOTFILE = 27,
  BASS_ERROR_NOHW = 29, BASS_ERROR_EMPTY = 31, BASS_ERROR_NONET = 32, BASS_ERROR_CREATE = 33,
  BASS_ERROR_NOFX = 34, BASS_ERROR_NOTAVAIL = 37, BASS_ERROR_DECODE = 38, BASS_ERROR_DX = 39,
  BASS_ERROR_TIMEOUT = 40, BASS_ERROR_FILEFORM = 41, BASS_ERROR_SPEAKER = 42,
  BASS_ERROR_VERSION = 43, BASS_ERROR_CODEC = 44, BASS_ERROR_ENDED = 45, BASS_ERROR_UNKNOWN = -1
};

enum : DWORD {
  BASS_DEVICE_3D = 4,
  BASS_DEVICE_ENABLED = 1, BASS_DEVICE_DEFAULT = 2, BASS_DEVICE_INIT = 4,
  BASS_CONFIG_GVOL_SAMPLE = 4, BASS_CONFIG_GVOL_STREAM = 5, BASS_CONFIG_GVOL_MUSIC = 6,
  BASS_SAMPLE_LOOP = 4, BASS_SAMPLE_VAM = 0x40, BASS_SAMPLE_OVER_POS = 0x20000,
  BASS_ATTRIB_FREQ = 1, BASS_ATTRIB_VOL = 2, BASS_ATTRIB_PAN = 3,
  BASS_ACTIVE_STOPPED = 0, BASS_ACTIVE_PLAYING = 1,
};

struct BASS_DEVICEINFO {
  const char* name;
  const char* driver;
  DWORD flags;
};

struct BASS_INFO {
  DWORD flags, hwsize, hwfree, freesam, free3d, minrate, maxrate;
  BOOL eax;
  DWORD minbuf, dsver, latency, initflags, speakers, freq;
};

struct BASS_SAMPLE {
  DWORD freq;
  float volume, pan;
  DWORD flags, length, max, origres, chans, mingap, mode3d;
  float mindist, maxdist;
  DWORD iangle, oangle;
  float outvol;
  DWORD vam, priority;
};

DWORD BASS_GetVersion();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid);
int BASS_ErrorGetCode();
BOOL BASS_GetInfo(BASS_INFO* info);
BOOL BASS_Free();
BOOL BASS_Start();
BOOL BASS_Stop();
BOOL BASS_Pause();
BOOL BASS_Update(DWORD length);
float BASS_GetCPU();
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_SampleLoad(BOOL mem, const void* file, uint64_t offset, DWORD length, DWORD max,
                      DWORD flags);
BOOL BASS_SampleGetInfo(DWORD handle, BASS_SAMPLE* info);
DWORD BASS_SampleGetChannel(DWORD handle, BOOL onlynew);
DWORD BASS_StreamCreateFile(BOOL mem, const void* file, uint64_t offset, uint64_t length,
                            DWORD flags);
BOOL BASS_StreamFree(DWORD handle);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);

// Test hooks. While the clock is manual, device 0 advances only through audioLibRender.
class Mixer;
Mixer* audioLibMixer();                       // null while the library is not initialised
void audioLibSetManualClock(bool manual);
void audioLibRender(float* out, int frames);  // mixes frames of the open output (stereo floats)
// While set, BASS_Init of every device but the silent device 0 fails with BASS_ERROR_DRIVER.
void audioLibFailDevicesForTests(bool fail);
// The open output is taken for lost at the updater's next look, as SDL's stopped device is.
void audioLibLoseDeviceForTests();
