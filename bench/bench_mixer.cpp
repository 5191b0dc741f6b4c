// 32 playing channels (31 sample voices and one Ogg Vorbis stream, every one with frequency,
// volume and pan slides running) mixed for 10 s of 44.1 kHz stereo output through the mixer core,
// in blocks of 1024 frames as the output callback asks for them. The figure is the process CPU
// time as a percentage of the 10 s. The baseline does the same work with plain loops: the stream
// decoded with libvorbisfile, every source resampled by linear interpolation with ramped gains.
#include <time.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/audio/AudioFixtures.h"
#include "platform/audiolib/Mixer.h"
#include "platform/audiolib/WavDecoder.h"

namespace {

constexpr int OUTPUT_RATE = 44100, SECONDS = 10, BLOCK = 1024, REPETITIONS = 5;
constexpr int SAMPLE_VOICES = 31;

// CPU time used by all threads of the process so far. Time spent waiting is not counted, and only
// the difference between two calls means anything.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Takes its own copy to sort, so the caller's order stays. The list must not be empty. With 5
// repetitions it returns element 2, so up to two outliers on one side do not move the figure.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Sources {
  std::vector<Bytes> samples;  // WAV files: mono and stereo, 22050 and 44100 Hz
  Bytes music;                 // Ogg Vorbis, stereo 44100 Hz
};

Sources makeSources() {
  Sources s;
  s.samples.push_back(makeWav(sineFrames(22050, 50), 1, 22050));
  s.samples.push_back(makeWav(sineFrames(33075, 73, 0.3f), 1, 22050));
  std::vector<float> stereo(2 * 44100);
  // Samples are interleaved, so odd i is the right channel. It peaks at 0.4 and the left at 0.2,
  // which keeps the two sides distinct.
  for (size_t i = 0; i < stereo.size(); i++) stereo[i] = 0.4f * std::sin(i * 0.013) * (i & 1 ? 1.0f : 0.5f);
  s.samples.push_back(makeWav(stereo, 2, 44100));
  std::vector<float> music(2 * 44100 * 4);
  for (size_t i = 0; i < music.size(); i++) music[i] = 0.3f * std::sin(i * 0.021 + (i & 1)) * std::sin(i * 1e-5);
  s.music = makeOgg(music, 2, 44100);
  return s;
}

// The voice's slides: each attribute moves over the whole run.
struct Ramp {
  float from, to;
};
// RATE_FACTOR multiplies a source's own rate: a 22050 Hz sample slides from 17640 to 27562.5 Hz.
constexpr Ramp RATE_FACTOR = {0.8f, 1.25f}, VOLUME = {0.2f, 0.9f}, PAN = {-0.7f, 0.7f};

// Loading, creating channels and starting slides all happen before the clock is read, so the
// result covers the render calls and whatever other threads use meanwhile.
double runMixer(const Sources& sources) {
  Mixer mixer(OUTPUT_RATE);
  std::vector<DWORD> sampleHandles;
  for (const Bytes& bytes : sources.samples) {
    DWORD handle = 0;
    // The voices are dealt to the three samples in turn, which gives the first one 11 channels and
    // the others 10 each. The 11 here matches that largest share.
    mixer.loadSample(bytes.data(), bytes.size(), 11, BASS_SAMPLE_LOOP, handle);
    sampleHandles.push_back(handle);
  }
  const DWORD slideMs = SECONDS * 1000;
  // Sets the starting values first, then slides to the end values over the full output time, so
  // that no block is mixed with settled attributes.
  auto start = [&](DWORD channel, float rate) {
    mixer.setAttribute(channel, BASS_ATTRIB_FREQ, rate * RATE_FACTOR.from);
    mixer.setAttribute(channel, BASS_ATTRIB_VOL, VOLUME.from);
    mixer.setAttribute(channel, BASS_ATTRIB_PAN, PAN.from);
    mixer.slideAttribute(channel, BASS_ATTRIB_FREQ, rate * RATE_FACTOR.to, slideMs);
    mixer.slideAttribute(channel, BASS_ATTRIB_VOL, VOLUME.to, slideMs);
    mixer.slideAttribute(channel, BASS_ATTRIB_PAN, PAN.to, slideMs);
    mixer.play(channel, false);
  };
  for (int v = 0; v < SAMPLE_VOICES; v++) {
    DWORD sample = sampleHandles[v % sampleHandles.size()], channel = 0;
    BASS_SAMPLE info;
    mixer.getSampleInfo(sample, info);
    mixer.getChannel(sample, channel);
    start(channel, static_cast<float>(info.freq));
  }
  DWORD stream = 0;
  // The music lasts 4 s, so it has to loop to fill the run.
  mixer.createStream(sources.music.data(), sources.music.size(), BASS_SAMPLE_LOOP, stream);
  start(stream, OUTPUT_RATE);

  std::vector<float> out(2 * BLOCK);
  double begin = cpuSeconds();
  // 441000 frames are not a whole number of blocks: 431 calls render 441344.
  for (int done = 0; done < OUTPUT_RATE * SECONDS; done += BLOCK) mixer.render(out.data(), BLOCK);
  double spent = cpuSeconds() - begin;
  // A voice that stopped early would make the mixer look cheaper than it is, hence the check. It
  // only warns; the time is still returned.
  int playing = 0;
  for (DWORD sample : sampleHandles) playing += mixer.countPlaying(sample);
  if (playing != SAMPLE_VOICES || mixer.isActive(stream) != BASS_ACTIVE_PLAYING)
    std::fprintf(stderr, "only %d voices playing at the end\n", playing);
  return spent;
}

// The baseline's sources: decoded PCM played by position with linearly ramped attributes.
struct PlainSource {
  // Not owned: the PCM must outlive the voice. The position below is in source frames, with a
  // fraction.
  const PcmData* pcm;
  double pos = 0.0;
  float rate;
};

// Read callback in the manner of fread: copies what is left, at most the amount asked for, and
// advances the cursor. At the end it returns 0, which the decoder takes as end of file.
size_t readOgg(void* out, size_t size, size_t count, void* source) {
  auto* cursor = static_cast<std::pair<const Bytes*, size_t>*>(source);
  size_t n = std::min(size * count, cursor->first->size() - cursor->second);
  std::memcpy(out, cursor->first->data() + cursor->second, n);
  cursor->second += n;
  return size ? n / size : 0;
}

double runPlain(const Sources& sources) {
  std::vector<PcmData> decoded(sources.samples.size());
  for (size_t i = 0; i < decoded.size(); i++)
    WavDecoder::decode(sources.samples[i].data(), sources.samples[i].size(), 1u << 26, decoded[i]);
  std::vector<PlainSource> voices;
  for (int v = 0; v < SAMPLE_VOICES; v++) {
    const PcmData& pcm = decoded[v % decoded.size()];
    voices.push_back({&pcm, 0.0, static_cast<float>(pcm.rate)});
  }
  const long totalFrames = long(OUTPUT_RATE) * SECONDS;
  std::vector<float> out(2 * BLOCK);

  double begin = cpuSeconds();
  std::pair<const Bytes*, size_t> cursor{&sources.music, 0};
  OggVorbis_File file;
  // Without seek and tell callbacks the source is read as a plain forward stream, and without a
  // close callback ov_clear leaves the bytes alone.
  ov_open_callbacks(&cursor, &file, nullptr, 0, ov_callbacks{readOgg, nullptr, nullptr, nullptr});
  PcmData music;
  music.chans = 2;
  music.rate = OUTPUT_RATE;
  for (;;) {  // decoded ahead: the same decoding work, without a ring buffer
    float** pcm = nullptr;
    int link = 0;
    long n = ov_read_float(&file, &pcm, 4096, &link);
    // Zero is the end of the stream and a negative value an error; both end the decoding.
    if (n <= 0) break;
    for (long i = 0; i < n; i++) {
      music.samples.push_back(pcm[0][i]);
      music.samples.push_back(pcm[1][i]);
    }
  }
  ov_clear(&file);
  voices.push_back({&music, 0.0, static_cast<float>(OUTPUT_RATE)});

  for (long done = 0; done < totalFrames; done += BLOCK) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (PlainSource& s : voices) {
      const PcmData& pcm = *s.pcm;
      const long length = pcm.frames();
      // Mono gives 0, so both outputs read the same sample; stereo gives 1.
      const int right = pcm.chans - 1;
      for (int f = 0; f < BLOCK; f++) {
        float t = float(done + f) / totalFrames;
        float volume = VOLUME.from + (VOLUME.to - VOLUME.from) * t, pan = PAN.from + (PAN.to - PAN.from) * t;
        // Source frames per output frame: a 22050 Hz sample starts at 22050 * 0.8 / 44100 = 0.4
        // and ends near 0.625.
        float step = s.rate * (RATE_FACTOR.from + (RATE_FACTOR.to - RATE_FACTOR.from) * t) / OUTPUT_RATE;
        long i = long(s.pos);
        // The last frame blends into the first, so the loop has no jump.
        long next = i + 1 < length ? i + 1 : 0;
        float frac = float(s.pos - i);
        const float* a = &pcm.samples[size_t(i) * pcm.chans];
        const float* b = &pcm.samples[size_t(next) * pcm.chans];
        // Panning only lowers the opposite side: at -0.7 the left gain is 1 and the right 0.3.
        out[2 * f] += (a[0] + (b[0] - a[0]) * frac) * volume * std::min(1.0f, 1.0f - pan);
        out[2 * f + 1] += (a[right] + (b[right] - a[right]) * frac) * volume * std::min(1.0f, 1.0f + pan);
        s.pos += step;
        // One subtraction is enough, because a step of at most about 1.25 frames is far shorter
        // than any source.
        if (s.pos >= length) s.pos -= length;
      }
    }
    for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
  }
  return cpuSeconds() - begin;
}

}  // namespace

int main() {
  Sources sources = makeSources();
  std::vector<double> mixerTimes, plainTimes;
  for (int i = 0; i < REPETITIONS; i++) {
    mixerTimes.push_back(runMixer(sources));
    plainTimes.push_back(runPlain(sources));
  }
  double mixer = median(mixerTimes), plain = median(plainTimes);
  std::printf("32 channels, %d s of output: mixer %.1f ms CPU, plain loops %.1f ms CPU\n", SECONDS, mixer * 1e3,
              plain * 1e3);
  // Below 1 the mixer uses less CPU time than the plain loops.
  std::printf("result: mixer.32ch.ratio = %.3f\n", mixer / plain);
  std::printf("result: mixer.32ch.cpu_percent = %.3f\n", 100.0 * mixer / SECONDS);
  return 0;
}
