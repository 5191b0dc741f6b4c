/*
 * Checks the audio layer through what it leaves behind: its log, its configuration values and the
 * state of the library's mixer. Most tests take an engine with the audio layer already started;
 * those that must act before the constructor runs build a bare engine and create the layer
 * themselves. The library's output is shared by the whole process, so each test has to close what
 * it opened, or the next start fails with "already". The exact log tests build the expected lines
 * in two steps, the devices before the start and the capabilities after it.
 */
#include "audio/QovAudio.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "audio/AudioTestEngine.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QovAudioTest, ConfigurationGainsItsDefaultsAndSavesOnlyTheFrequency) {
  AudioTestEngine t;
  MemoryIniFile& config = *t.engine->config;
  EXPECT_EQ(config.getString("QovAudio", "bMute"), "No");
  EXPECT_EQ(config.getString("QovAudio", "frequency"), "22050");
  EXPECT_EQ(config.getString("QovAudio", "channels"), "32");
  EXPECT_EQ(t.engine->audio->frequency, 22050);
  EXPECT_FALSE(t.engine->audio->bMute);
  // Changed after the start, so it differs from the 32 that was read then. Destroying the audio
  // layer must leave it alone and write back only the frequency.
  config.setString("QovAudio", "channels", "7");
  t.engine->audio->frequency = 44100;
  delete t.engine->audio;
  // The fixture's destructor deletes this pointer again, which is harmless only once it is null.
  t.engine->audio = nullptr;
  EXPECT_EQ(config.getInt("QovAudio", "frequency"), 44100);
  EXPECT_EQ(config.getString("QovAudio", "channels"), "7");
  EXPECT_EQ(audioLibMixer(), nullptr);
}

TEST(QovAudioTest, OpensTheDefaultDeviceAndLogsTheDevices) {
  AudioTestEngine t;
  std::string log = t.logText();
  // The two blanks after ENABLED are the empty places of DEFAULT and INIT: the list is logged
  // before a device is opened.
  for (const char* line :
       {"QovAudio::QovAudio(): Starting...", "QovAudio::QovAudio(): Using BASS version 02040000",
        "QovAudio::QovAudio(): Available audio devices: ", "QovAudio::QovAudio(): -1.  (default device)",
        "QovAudio::QovAudio(): 0.  No sound (driver=none) flags=ENABLED  ",
        "QovAudio::QovAudio(): Creating audio: 22050 Hz.",
        "QovAudio::QovAudio(): Attempting to initialize device -1...", "QovAudio::QovAudio(): ...success!",
        "\tinfo.flags: DSCAPS_CONTINUOUSRATE DSCAPS_SECONDARYMONO DSCAPS_SECONDARYSTEREO DSCAPS_SECONDARY16BIT",
        "\t(unsupported)  DSCAPS_EMULDRIVER DSCAPS_CERTIFIED DSCAPS_SECONDARY8BIT", "\tinfo.minrate: 100",
        "\tinfo.eax: false", "\tinfo.speakers: 2", "QovAudio::QovAudio(): Started."})
    EXPECT_TRUE(contains(log, line)) << line;
  EXPECT_FALSE(contains(log, "(mute)"));
  EXPECT_LT(log.find("Starting..."), log.find("...success!"));
  EXPECT_LT(log.find("...success!"), log.find("info.flags"));
}

TEST(QovAudioTest, MutedConfigurationOpensOnlyTheSilentDevice) {
  AudioTestEngine t(true);
  std::string log = t.logText();
  EXPECT_TRUE(t.engine->audio->bMute);
  EXPECT_TRUE(contains(log, "Available audio devices: "));
  EXPECT_TRUE(contains(log, "Sound has been muted."));
  EXPECT_TRUE(contains(log, "Attempting to initialize device 0 (mute)..."));
  EXPECT_FALSE(contains(log, "Creating audio"));
  EXPECT_FALSE(contains(log, "Attempting to initialize device -1"));
  // Muting skips only the attempts on real devices. The list still comes first, then the notice,
  // the silent device and the capability lines, in that order.
  EXPECT_LT(log.find("-1.  (default device)"), log.find("Sound has been muted."));
  EXPECT_LT(log.find("Sound has been muted."), log.find("Attempting to initialize device 0 (mute)..."));
  EXPECT_LT(log.find("(mute)..."), log.find("\tinfo.flags:"));
  EXPECT_LT(log.find("\tinfo.speakers:"), log.find("QovAudio::QovAudio(): Started."));
  BASS_DEVICEINFO info;
  ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
  EXPECT_EQ(info.flags & BASS_DEVICE_INIT, BASS_DEVICE_INIT);
  // bMute is not saved.
  delete t.engine->audio;
  t.engine->audio = nullptr;
  EXPECT_EQ(t.engine->config->getString("QovAudio", "bMute"), "Yes");
}

TEST(QovAudioTest, EveryDeviceFailingEndsInTheSilentDeviceAndThenFatally) {
  TestEngine t;
  // The output is already open, so each attempt of the constructor fails, the last one on the
  // silent device too. There is nothing left to fall back on, and the constructor throws.
  ASSERT_TRUE(BASS_Init(0, 22050, 0, nullptr, nullptr));  // leaves every later start "already"
  try {
    QovAudio audio;
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    std::string message = error.what();
    EXPECT_TRUE(contains(message, "Error: BASS_ERROR_ALREADY")) << message;
    EXPECT_TRUE(contains(message, "Statement: BASS_Init(0,frequency,BASS_DEVICE_3D,qov->hWindowHandle,NULL)"));
    EXPECT_TRUE(contains(message, "Function: QovAudio::QovAudio()"));
  }
  // The constructor threw, so no destructor ran; the output opened by the test itself is still
  // open and must be closed here.
  BASS_Free();
  std::string log = t.logText();
  EXPECT_TRUE(contains(log, "Attempting to initialize device -1..."));
  EXPECT_TRUE(contains(log, "... failed with 'BASS_ERROR_ALREADY'"));
  EXPECT_TRUE(contains(log, "Attempting to initialize device 0 (mute)..."));
  // The ordinary attempts pass over device 0, which is tried only as the muted last resort.
  EXPECT_FALSE(contains(log, "Attempting to initialize device 0..."));
}

TEST(QovAudioTest, ErrorNamesAndUnknownCodes) {
  TestEngine t;
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "BASS_OK"}, {-1, "BASS_ERROR_UNKNOWN"}, {5, "BASS_ERROR_HANDLE"}, {14, "BASS_ERROR_ALREADY"},
               {41, "BASS_ERROR_FILEFORM"}, {45, "BASS_ERROR_ENDED"}};
  for (const Case& c : cases) EXPECT_EQ(QovAudio::getBASSErrorString(c.code), c.name);
  // Codes with no name, among them gaps inside the known range and one past its end. Each is fatal
  // and is reported as eight hex digits, so -2 reads fffffffe.
  for (int code : {10, 13, 15, 26, 46, -2}) {
    try {
      QovAudio::getBASSErrorString(code);
      ADD_FAILURE() << code;
    } catch (const FatalError& error) {
      EXPECT_TRUE(contains(error.what(), stringFormat("Unknown BASS error: %08x", code))) << error.what();
      EXPECT_TRUE(contains(error.what(), "Function: QovAudio::getBASSErrorString()"));
    }
  }
  // Spells the digits out for code 10, so the check does not lean on the same formatting helper as
  // the loop above.
  try {
    QovAudio::getBASSErrorString(10);
  } catch (const FatalError& error) {
    EXPECT_TRUE(contains(error.what(), "0000000a"));
  }
}

TEST(QovAudioTest, ModeStepsPauseAndResumeOnce) {
  AudioTestEngine t;
  QovAudio& audio = *t.engine->audio;
  Mixer* mixer = audioLibMixer();
  audio.onQOVmodeChange(3, 2);
  EXPECT_EQ(mixer->getOutputState(), Mixer::PAUSED);
  // Steps between modes 2 and 1 leave the pause as it is; only the step from 2 back to 3 resumes
  // the output.
  audio.onQOVmodeChange(2, 1);
  audio.onQOVmodeChange(1, 2);
  EXPECT_EQ(mixer->getOutputState(), Mixer::PAUSED);
  audio.onQOVmodeChange(2, 3);
  EXPECT_EQ(mixer->getOutputState(), Mixer::RUNNING);
}

TEST(QovAudioTest, MasterVolumeSetsMusicAndStreamVolumes) {
  AudioTestEngine t;
  Mixer* mixer = audioLibMixer();
  struct Case {
    float volume, expected;
  } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {2.0f, 0.25f}};  // above 1: refused
  for (const Case& c : cases) {
    t.engine->audio->setMasterVolume(c.volume);
    EXPECT_FLOAT_EQ(mixer->getGlobalVolume(BASS_CONFIG_GVOL_MUSIC), c.expected);
    EXPECT_FLOAT_EQ(mixer->getGlobalVolume(BASS_CONFIG_GVOL_STREAM), c.expected);
    EXPECT_FLOAT_EQ(mixer->getGlobalVolume(BASS_CONFIG_GVOL_SAMPLE), 1.0f);
  }
}

// The log's messages (without the time prefix) from the line `first` on.
std::vector<std::string> messagesFrom(const std::string& log, const std::string& first) {
  std::vector<std::string> messages;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    // Cuts at the first tab only, the one after the time. The capability lines begin with a tab of
    // their own, which stays part of the message.
    std::string message = tab == std::string::npos ? line : line.substr(tab + 1);
    // Drops lines until the first one that equals the given message; from then on each line is
    // kept. If it never appears the result is empty.
    if (messages.empty() && message != first) continue;
    messages.push_back(message);
  }
  return messages;
}

// The device list as the constructor logs it, read while no device is open.
std::vector<std::string> deviceLines() {
  std::vector<std::string> lines = {"QovAudio::QovAudio(): Using BASS version 02040000",
                                    "QovAudio::QovAudio(): Available audio devices: ",
                                    "QovAudio::QovAudio(): -1.  (default device)"};
  BASS_DEVICEINFO info;
  // Counts up from the silent device 0 and ends at the first number the library does not know. The
  // default device -1 is no entry of this list and has its fixed line above.
  for (int i = 0; BASS_GetDeviceInfo(i, &info); ++i)
    lines.push_back(stringFormat("QovAudio::QovAudio(): %d.  %s (driver=%s) flags=%s %s %s", i, info.name,
                                 info.driver ? info.driver : "none", info.flags & BASS_DEVICE_ENABLED ? "ENABLED" : "",
                                 info.flags & BASS_DEVICE_DEFAULT ? "DEFAULT" : "", info.flags & BASS_DEVICE_INIT ? "INIT" : ""));
  return lines;
}

// The capability lines of the open output, ending with "Started.".
std::vector<std::string> capabilityLines() {
  // Needs an open output, so call it after the constructor. The buffer and latency depend on the
  // device that was opened and are read back; the other values are fixed.
  BASS_INFO info{};
  EXPECT_TRUE(BASS_GetInfo(&info));
  return {"\tinfo.flags: DSCAPS_CONTINUOUSRATE DSCAPS_SECONDARYMONO DSCAPS_SECONDARYSTEREO DSCAPS_SECONDARY16BIT",
          "\t(unsupported)  DSCAPS_EMULDRIVER DSCAPS_CERTIFIED DSCAPS_SECONDARY8BIT",
          "\tinfo.hwsize: 0", "\tinfo.hwfree: 0", "\tinfo.freesam: 0", "\tinfo.free3d: 0",
          "\tinfo.minrate: 100", "\tinfo.maxrate: 100000", "\tinfo.eax: false",
          stringFormat("\tinfo.minbuf: %u", info.minbuf), "\tinfo.dsver: 0",
          stringFormat("\tinfo.latency: %u", info.latency), "\tinfo.initflags: 4", "\tinfo.speakers: 2",
          "QovAudio::QovAudio(): Started."};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

TEST(QovAudioTest, ConfigurationLinesAreWrittenInTableOrder) {
  AudioTestEngine t;
  ASSERT_TRUE(t.engine->config->save());
  std::string text = readWholeFile(t.engine->config->fileName);
  EXPECT_NE(text.find("[QovAudio]\r\nbMute=No\r\nfrequency=22050\r\nchannels=32\r\n\r\n"), std::string::npos)
      << text;
}

TEST(QovAudioTest, StartUpLogsExactlyThisSequence) {
  TestEngine t;
  std::vector<std::string> expected = {"QovAudio::QovAudio(): Starting..."};
  // Must be read before the audio layer starts, since an open device would show INIT where the
  // constructor logged none.
  append(expected, deviceLines());
  append(expected, {"QovAudio::QovAudio(): Creating audio: 22050 Hz.",
                    "QovAudio::QovAudio(): Attempting to initialize device -1...", "QovAudio::QovAudio(): ...success!"});
  t.engine->audio = new QovAudio();
  append(expected, capabilityLines());
  // Compares whole lists, so an extra, missing or swapped line fails, and so does anything logged
  // after "Started.".
  EXPECT_EQ(messagesFrom(t.logText(), expected[0]), expected);
  delete t.engine->audio;
  t.engine->audio = nullptr;
}

// Every device failing to open: each attempt is logged with its error, then the silent device 0
// opens and sound is off for this run only (bMute is not saved).
TEST(QovAudioTest, NoDeviceOpeningFallsBackToTheSilentDevice) {
  TestEngine t;
  std::vector<std::string> expected = {"QovAudio::QovAudio(): Starting..."};
  std::vector<std::string> devices = deviceLines();
  append(expected, devices);
  expected.push_back("QovAudio::QovAudio(): Creating audio: 22050 Hz.");
  // Takes off the three fixed lines (version, heading, default device), which leaves the number of
  // listed devices, the silent one included.
  int deviceCount = static_cast<int>(devices.size()) - 3;
  // Goes from -1 straight to 1, because device 0 is kept for the fallback. With devices 0, 1 and 2
  // listed it expects attempts on -1, 1 and 2; with device 0 alone, only on -1.
  for (int d = -1; d == -1 || d < deviceCount; d = d == -1 ? 1 : d + 1)
    append(expected, {stringFormat("QovAudio::QovAudio(): Attempting to initialize device %d...", d),
                      "QovAudio::QovAudio(): ... failed with 'BASS_ERROR_DRIVER'"});
  expected.push_back("QovAudio::QovAudio(): Attempting to initialize device 0 (mute)...");

  // Switched on only around the constructor, so the list above is read normally and later tests
  // can open devices again. The silent device still opens while it is on.
  audioLibFailDevicesForTests(true);
  t.engine->audio = new QovAudio();
  audioLibFailDevicesForTests(false);
  append(expected, capabilityLines());
  EXPECT_EQ(messagesFrom(t.logText(), expected[0]), expected);
  EXPECT_TRUE(t.engine->audio->bMute);
  BASS_DEVICEINFO info;
  ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
  EXPECT_EQ(info.flags & BASS_DEVICE_INIT, BASS_DEVICE_INIT);
  delete t.engine->audio;
  t.engine->audio = nullptr;
  // Read after the audio layer is gone, so a value written by its destructor would show up here.
  EXPECT_EQ(t.engine->config->getString("QovAudio", "bMute"), "No");
}

}  // namespace
