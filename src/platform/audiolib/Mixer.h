#pragma once
// The software mixer behind the audio library: decoded samples with a fixed number of voices each,
// streams decoded from memory into ring buffers, attributes set at once or slid per output frame,
// global volumes and an output state. Results are audio library error codes (BASS_OK on success).
// Not thread-safe: the library serialises calls with the audio callback.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/audiolib/AudioLibrary.h"
#include "platform/audiolib/OggDecoder.h"
#include "platform/audiolib/PcmData.h"

class Mixer {
public:
  enum OutputState { RUNNING, PAUSED, STOPPED };

  explicit Mixer(int outputRate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int getOutputRate() const { return outputRate; }

  int loadSample(const void* data, size_t length, DWORD maxPlaybacks, DWORD flags, DWORD& handle);
  int getSampleInfo(DWORD sample, BASS_SAMPLE& info) const;
  int getChannel(DWORD sample, DWORD& channel);
  int createStream(const void* data, size_t length, DWORD flags, DWORD& handle);
  int freeStream(DWORD stream);

  int play(DWORD handle, bool restart);
  int stop(DWORD handle);
  DWORD isActive(DWORD handle) const;
  int setAttribute(DWORD handle, DWORD attrib, float value);
  int slideAttribute(DWORD handle, DWORD attrib, float target, DWORD ms);
  bool getAttribute(DWORD handle, DWORD attrib, float& value) const;
  double getPosition(DWORD handle) const;  // frames into the source, -1 for a bad handle

  int setGlobalVolume(DWORD option, DWORD value);
  float getGlobalVolume(DWORD option) const;
  int countPlaying(DWORD sample) const;  // playing voices of a sample
  void setOutputState(OutputState state);
  OutputState getOutputState() const { return outputState; }
  void stopAll();

  // Refills stream buffers; runs outside the audio callback (it decodes and may allocate).
  void updateStreams();
  // Mixes frames of interleaved stereo floats into out (overwriting it); allocates nothing.
  void mix(float* out, int frames);
  // updateStreams and mix in turns, for outputs that pull large blocks (silent device, tests).
  void render(float* out, int frames);

private:
  enum State { FREE, READY, PLAYING, STOPPED_STATE };
  struct Slide {
    float target = 0.0f;
    float step = 0.0f;
    long framesLeft = 0;
  };
  struct Playback {
    State state = FREE;
    DWORD generation = 0;
    double pos = 0.0;
    float values[3] = {0.0f, 1.0f, 0.0f};  // rate in Hz, volume, pan (attribute - 1)
    Slide slides[3];
  };
  struct Sample {
    PcmData pcm;
    DWORD flags = 0;
    DWORD generation = 0;
    int firstVoice = 0;
    int voiceCount = 0;
  };
  struct Stream {
    Playback playback;
    std::unique_ptr<OggDecoder> decoder;
    std::vector<float> ring;
    long ringFrames = 0;
    long readIndex = 0;
    long writeIndex = 0;
    bool bLoop = false;
    bool bDecoderEnded = false;
    bool bUsed = false;
  };
  struct Voice {
    Playback playback;
    int sample = 0;
  };

  DWORD nextGeneration();
  Sample* findSample(DWORD handle);
  const Sample* findSample(DWORD handle) const;
  Playback* findPlayback(DWORD handle);
  const Playback* findPlayback(DWORD handle) const;
  Stream* findStream(DWORD handle);
  int findFreeStreamSlot();
  int decodeSample(const void* data, size_t length, PcmData& pcm) const;
  void resetPlayback(Playback& p, float rate, DWORD generation) const;
  int changeAttribute(DWORD handle, DWORD attrib, float target, DWORD ms, bool bSlide);
  int checkAttribute(DWORD attrib, float value, bool bSlide) const;
  void restartStream(Stream& s);
  void fillStream(Stream& s);
  bool stepSlides(Playback& p) const;
  void mixVoice(Voice& v, float* out, int frames);
  void mixStream(Stream& s, float* out, int frames);
  void gains(const Playback& p, float global, float& left, float& right) const;

  int outputRate;
  OutputState outputState = RUNNING;
  DWORD generationCounter = 0;
  float volumeSample = 1.0f, volumeStream = 1.0f, volumeMusic = 1.0f;
  std::vector<Sample> samples;
  std::vector<Voice> voices;
  std::vector<Stream> streams;
};
