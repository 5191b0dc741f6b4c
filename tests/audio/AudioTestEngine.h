#pragma once
// A bare engine with a time keeper on a test clock and the audio layer; the test mixes by hand
// (audioLibRender) while the output device stays open.
#include <memory>

#include "audio/AudioFixtures.h"
#include "audio/QovAudio.h"
#include "engine/TimeKeeper.h"
#include "platform/audiolib/AudioLibrary.h"
#include "platform/audiolib/Mixer.h"
#include "support/TestEngine.h"

class TestClock : public TimeKeeper::Clock {
public:
  bool queryPerformanceFrequency(int64_t* frequency) override {
    *frequency = 1000;
    return true;
  }
  bool queryPerformanceCounter(int64_t* count) override {
    *count = milliseconds;
    return true;
  }
  uint32_t timeGetTime() override { return static_cast<uint32_t>(milliseconds); }
  void sleep(uint32_t ms) override { milliseconds += ms; }
  int64_t milliseconds = 0;
};

class AudioTestEngine : public TestEngine {
public:
  explicit AudioTestEngine(bool bMute = false) {
    engine->timeKeeper = new TimeKeeper(clock);
    if (bMute) engine->config->setString("QovAudio", "bMute", "Yes");
    for (DWORD option : {BASS_CONFIG_GVOL_SAMPLE, BASS_CONFIG_GVOL_STREAM, BASS_CONFIG_GVOL_MUSIC})
      BASS_SetConfig(option, 10000);  // global volumes outlive the library's start and end
    audioLibSetManualClock(true);
    engine->audio = new QovAudio();
  }
  ~AudioTestEngine() {
    delete engine->audio;
    engine->audio = nullptr;
    audioLibSetManualClock(false);
    delete engine->timeKeeper;
    engine->timeKeeper = nullptr;
  }

  // Mixes the given seconds of output; the last block stays in `out`.
  void render(double seconds) {
    int frames = static_cast<int>(seconds * audioLibMixer()->getOutputRate());
    out.assign(static_cast<size_t>(2 * std::max(frames, 1)), 0.0f);
    audioLibRender(out.data(), frames);
  }
  void writeFile(const std::string& name, const Bytes& bytes) { writeBytes(folder() + "/" + name, bytes); }

  TestClock clock;
  std::vector<float> out;
};
