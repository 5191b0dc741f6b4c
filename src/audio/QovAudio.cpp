/*
 * Opens a BASS output device at construction, keeps one current music stream and passes mode
 * changes and volume on to the library. The constructor reads the settings, lists the devices,
 * tries to open one and falls back to a muted state on device 0. That bMute flag is shared state:
 * the Sound and SoundStream constructors test it and load nothing while it is set, so this object
 * must exist before they do. Music goes through playMusic and fadeMusic, which hand the
 * pCurrentMusic pointer on without owning the stream.
 */
#include "audio/QovAudio.h"

#include "audio/SoundStream.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "platform/audiolib/AudioLibrary.h"

QOV_IMPLEMENT_GETCLASS(QovAudio, void, "QovAudio");

namespace {

const char* const SECTION = "QovAudio";
const char* const CONSTRUCTOR = "QovAudio::QovAudio";
// The output rates the audio library mixes at (Hz).
constexpr int MIN_FREQUENCY = 8000, MAX_FREQUENCY = 192000, DEFAULT_FREQUENCY = 22050;

// Log lines that carry no function-name prefix.
void logPlain(const std::string& text) {
  // The text is passed as an argument to "%s", so a percent sign inside it is not read as a
  // format.
  if (qov && qov->logger) qov->logger->log("%s", text.c_str());
}

struct ErrorName {
  int code;
  const char* name;
};

// Codes have gaps, so the table is searched by value and not indexed. A code the library can
// return needs a row here, because getBASSErrorString treats a missing one as fatal.
const ErrorName ERROR_NAMES[] = {
    {0, "BASS_OK"}, {1, "BASS_ERROR_MEM"}, {2, "BASS_ERROR_FILEOPEN"}, {3, "BASS_ERROR_DRIVER"},
    {4, "BASS_ERROR_BUFLOST"}, {5, "BASS_ERROR_HANDLE"}, {6, "BASS_ERROR_FORMAT"},
    {7, "BASS_ERROR_POSITION"}, {8, "BASS_ERROR_INIT"}, {9, "BASS_ERROR_START"},
    {14, "BASS_ERROR_ALREADY"}, {18, "BASS_ERROR_NOCHAN"}, {19, "BASS_ERROR_ILLTYPE"},
    {20, "BASS_ERROR_ILLPARAM"}, {21, "BASS_ERROR_NO3D"}, {22, "BASS_ERROR_NOEAX"},
    {23, "BASS_ERROR_DEVICE"}, {24, "BASS_ERROR_NOPLAY"}, {25, "BASS_ERROR_FREQ"},
    {27, "BASS_ERROR_NOTFILE"}, {29, "BASS_ERROR_NOHW"}, {31, "BASS_ERROR_EMPTY"},
    {32, "BASS_ERROR_NONET"}, {33, "BASS_ERROR_CREATE"}, {34, "BASS_ERROR_NOFX"},
    {37, "BASS_ERROR_NOTAVAIL"}, {38, "BASS_ERROR_DECODE"}, {39, "BASS_ERROR_DX"},
    {40, "BASS_ERROR_TIMEOUT"}, {41, "BASS_ERROR_FILEFORM"}, {42, "BASS_ERROR_SPEAKER"},
    {43, "BASS_ERROR_VERSION"}, {44, "BASS_ERROR_CODEC"}, {45, "BASS_ERROR_ENDED"},
    {-1, "BASS_ERROR_UNKNOWN"},
};

struct CapabilityName {
  DWORD flag;
  const char* name;
};

const CapabilityName CAPABILITIES[] = {
    {0x10, "DSCAPS_CONTINUOUSRATE"}, {0x20, "DSCAPS_EMULDRIVER"}, {0x40, "DSCAPS_CERTIFIED"},
    {0x100, "DSCAPS_SECONDARYMONO"}, {0x200, "DSCAPS_SECONDARYSTEREO"},
    {0x400, "DSCAPS_SECONDARY8BIT"}, {0x800, "DSCAPS_SECONDARY16BIT"},
};

// Missing keys are written with their default first, then read.
void configDefault(MemoryIniFile* config, const char* key, const std::string& value) {
  // A key the user has already set is left alone, so the defaults reach a fresh configuration
  // without overwriting choices.
  if (!config->hasKey(SECTION, key)) config->setString(SECTION, key, value);
}

// Logs the device list; the number of devices listed.
int logDevices() {
  qovLog(CONSTRUCTOR, "Using BASS version %08x", BASS_GetVersion());
  qovLog(CONSTRUCTOR, "Available audio devices: ");
  qovLog(CONSTRUCTOR, "-1.  (default device)");
  int count = 0;
  BASS_DEVICEINFO info;
  // The loop ends when BASS rejects the index, so count includes device 0 but not the default
  // device logged as -1. openAnyDevice relies on this as its exclusive upper bound.
  for (; BASS_GetDeviceInfo(count, &info); ++count) {
    // The name and driver may be null, and printing a null pointer with %s is undefined, hence the
    // "none" fallbacks.
    qovLog(CONSTRUCTOR, "%d.  %s (driver=%s) flags=%s %s %s", count, info.name ? info.name : "none",
           info.driver ? info.driver : "none", info.flags & BASS_DEVICE_ENABLED ? "ENABLED" : "",
           info.flags & BASS_DEVICE_DEFAULT ? "DEFAULT" : "", info.flags & BASS_DEVICE_INIT ? "INIT" : "");
  }
  return count;
}

// Tries the default device, then every real device; false when none opens.
bool openAnyDevice(int frequency, int deviceCount) {
  qovLog(CONSTRUCTOR, "Creating audio: %d Hz.", frequency);
  // Steps from -1 straight to 1, because device 0 is the BASS "no sound" device, which the
  // constructor keeps for the muted case. With a deviceCount of 3 the order is -1, 1, 2; with 1 it
  // is just -1.
  for (int d = -1; d == -1 || d < deviceCount; d = d == -1 ? 1 : d + 1) {
    qovLog(CONSTRUCTOR, "Attempting to initialize device %d...", d);
    if (BASS_Init(d, frequency, BASS_DEVICE_3D, qov->hWindowHandle, nullptr)) {
      qovLog(CONSTRUCTOR, "...success!");
      return true;
    }
    qovLog(CONSTRUCTOR, "... failed with '%s'",
           QovAudio::getBASSErrorString(BASS_ErrorGetCode()).c_str());
  }
  return false;
}

}  // namespace

// The order matters: the frequency has to be read before a device is opened with it, and a device
// has to be open before dumpInfo can query it.
QovAudio::QovAudio() {
  qovLog(CONSTRUCTOR, "Starting...");
  MemoryIniFile* config = qov->config;
  // The default written for a missing key comes from the member's initial value, so it is "No".
  configDefault(config, "bMute", bMute ? "Yes" : "No");
  bMute = config->getBool(SECTION, "bMute");
  configDefault(config, "frequency", std::to_string(DEFAULT_FREQUENCY));
  frequency = config->getIntInRange(SECTION, "frequency", MIN_FREQUENCY, MAX_FREQUENCY, DEFAULT_FREQUENCY);
  configDefault(config, "channels", "32");
  int channels = config->getInt(SECTION, "channels");
  (void)channels;

  int deviceCount = logDevices();
  if (bMute)
    qovLog(CONSTRUCTOR, "Sound has been muted.");
  else if (!openAnyDevice(frequency, deviceCount))
    bMute = true;
  if (bMute) {
    qovLog(CONSTRUCTOR, "Attempting to initialize device 0 (mute)...");
    // Even a muted game opens a device, so that later BASS calls have an initialised library
    // behind them. The call is itself the asserted expression; a failure here is reported with the
    // BASS error name.
    QOV_ASSERT_MSG(BASS_Init(0,frequency,BASS_DEVICE_3D,qov->hWindowHandle,NULL),
                   getBASSErrorString(BASS_ErrorGetCode()).c_str());
  }
  dumpInfo();
  qovLog(CONSTRUCTOR, "Started.");
}

QovAudio::~QovAudio() {
  writeConfiguration();
  // BASS_Free also releases the samples and streams that belong to the device, so their handles
  // are dead afterwards.
  BASS_Free();
}

void QovAudio::writeConfiguration() {
  if (qov && qov->config) qov->config->setInt(SECTION, "frequency", frequency);
}

// Searches the table linearly; -1 is an ordinary entry there, not an end marker.
std::string QovAudio::getBASSErrorString(int code) {
  for (const ErrorName& entry : ERROR_NAMES)
    if (entry.code == code) return entry.name;
  QOV_ERROR(stringFormat("Unknown BASS error: %08x", code).c_str());
}

void QovAudio::dumpInfo() {
  BASS_INFO info{};
  BASS_GetInfo(&info);
  std::string supported, unsupported;
  // Each name is added with a leading space, which is why the "info.flags" format below has none
  // after its colon.
  for (const CapabilityName& cap : CAPABILITIES)
    (info.flags & cap.flag ? supported : unsupported) += std::string(" ") + cap.name;
  logPlain(stringFormat("\t%s:%s", "info.flags", supported.c_str()));
  if (!unsupported.empty()) logPlain(stringFormat("\t%s %s", "(unsupported)", unsupported.c_str()));
  const std::pair<const char*, DWORD> before[] = {
      {"info.hwsize", info.hwsize}, {"info.hwfree", info.hwfree}, {"info.freesam", info.freesam},
      {"info.free3d", info.free3d}, {"info.minrate", info.minrate}, {"info.maxrate", info.maxrate}};
  for (const auto& [name, value] : before) logPlain(stringFormat("\t%s: %u", name, value));
  logPlain(stringFormat("\tinfo.eax: %s", info.eax ? "true" : "false"));
  const std::pair<const char*, DWORD> after[] = {{"info.minbuf", info.minbuf}, {"info.dsver", info.dsver},
                                                 {"info.latency", info.latency}, {"info.initflags", info.initflags},
                                                 {"info.speakers", info.speakers}};
  for (const auto& [name, value] : after) logPlain(stringFormat("\t%s: %u", name, value));
}

// Reacts just to the two transitions between MODE_OK and MODE_PAUSED; other mode changes leave the
// output as it is. BASS_Pause keeps the channels' positions, so BASS_Start resumes them where they
// were.
void QovAudio::onQOVmodeChange(int oldMode, int newMode) {
  if (oldMode == Qov::MODE_OK && newMode == Qov::MODE_PAUSED) BASS_Pause();
  if (oldMode == Qov::MODE_PAUSED && newMode == Qov::MODE_OK) BASS_Start();
}

void QovAudio::setMasterVolume(float volume) {
  // BASS takes global volumes from 0 to 10000, so 0.5 becomes 5000. The sample volume is not set
  // here, so Sound effects keep their level.
  int n = static_cast<int>(volume * 10000);
  BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<DWORD>(n));
  BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<DWORD>(n));
}

void QovAudio::restart() {
  BASS_Stop();
  BASS_Start();
  // Without this, playMusic with the same stream would return early and the stopped music would
  // stay silent.
  pCurrentMusic = nullptr;
}

// The current stream plays on untouched; switching stops the previous one at once.
void QovAudio::playMusic(SoundStream* stream) {
  if (stream == pCurrentMusic) return;
  // Must run before pCurrentMusic is replaced, since the old stream is reached through it. A null
  // stream therefore means "stop the music".
  if (pCurrentMusic) BASS_ChannelStop(pCurrentMusic->pStream);
  pCurrentMusic = stream;
  if (!stream) return;
  // A stream that plays without being current is fading out: taking it back cancels the fade
  // and restores its volume, so it does not fall silent under its new owner.
  if (BASS_ChannelIsActive(stream->pStream) == BASS_ACTIVE_PLAYING)
    stream->setVolume(1.0f, 0.0);
  else
    stream->play();
}

void QovAudio::fadeMusic(float volume, double time) {
  if (!pCurrentMusic) return;
  pCurrentMusic->setVolume(volume, time);
  // The stream is given up as soon as the fade starts, while it is still audible.
  // SoundStream::setVolume ends a timed fade to zero by stopping the stream, so nobody has to
  // track it further.
  if (volume == 0.0f) pCurrentMusic = nullptr;
}
