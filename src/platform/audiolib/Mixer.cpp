/*
 * Turns samples and streams into interleaved stereo floats. Samples are decoded whole and played
 * by a fixed range of voices reserved at load time, while a stream decodes piecemeal into a ring
 * buffer that updateStreams tops up and mix drains. Both kinds share one playback record with
 * state, fractional source position, attribute values and slides, so the control calls work on
 * either through findPlayback. A handle resolves only while its generation matches the slot's,
 * which makes old handles fail once a slot is reused. Playback advances only in mix, and only
 * while the output state is RUNNING.
 */
#include "platform/audiolib/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audiolib/WavDecoder.h"

namespace {

// Handle layout: bits 30-31 kind, bits 16-29 generation, bits 0-15 slot. 0 is never a handle.
enum Kind : DWORD { KIND_SAMPLE = 1, KIND_CHANNEL = 2, KIND_STREAM = 3 };
constexpr DWORD GENERATION_MASK = 0x3FFF;
// The slot field of a handle is 16 bits wide, so a larger index would spill into the generation
// bits.
constexpr size_t MAX_SLOTS = 0x10000;
constexpr size_t MAX_SAMPLE_VALUES = 64u << 20;  // 256 MB of decoded floats
constexpr DWORD MAX_PLAYBACKS = 1000;
constexpr float MIN_RATE = 100.0f, MAX_RATE = 100000.0f;
constexpr int MIX_CHUNK = 1024;

// For example, a stream of generation 5 in slot 2 gives 0xC0000000 | 0x00050000 | 2 = 0xC0050002.
DWORD makeHandle(DWORD kind, DWORD generation, size_t slot) {
  return kind << 30 | (generation & GENERATION_MASK) << 16 | static_cast<DWORD>(slot);
}
DWORD kindOf(DWORD handle) { return handle >> 30; }
DWORD generationOf(DWORD handle) { return handle >> 16 & GENERATION_MASK; }
size_t slotOf(DWORD handle) { return handle & 0xFFFF; }

int decodeOgg(const void* data, size_t length, PcmData& pcm) {
  OggDecoder decoder;
  int error = decoder.open(data, length);
  if (error != BASS_OK) return error;
  pcm.chans = decoder.channels();
  pcm.rate = decoder.rate();
  float block[4096 * 2];
  for (;;) {
    long n = decoder.read(block, 4096);
    if (n < 0) return BASS_ERROR_FILEFORM;
    if (n == 0) break;
    // Tested before the insert, so the decoded data never grows past the limit.
    if (pcm.samples.size() + n * pcm.chans > MAX_SAMPLE_VALUES) return BASS_ERROR_MEM;
    pcm.samples.insert(pcm.samples.end(), block, block + n * pcm.chans);
  }
  return pcm.samples.empty() ? BASS_ERROR_EMPTY : BASS_OK;
}

}  // namespace

// The rate is a divisor for every playback step, so zero and negative rates fall back to 44100.
Mixer::Mixer(int rate) : outputRate(rate > 0 ? rate : 44100) {}

Mixer::~Mixer() = default;

// One counter serves samples, channels and streams. After 0x3FFF it continues with 1, because 0 is
// skipped.
DWORD Mixer::nextGeneration() {
  generationCounter = (generationCounter + 1) & GENERATION_MASK;
  if (generationCounter == 0) generationCounter = 1;
  return generationCounter;
}

Mixer::Sample* Mixer::findSample(DWORD handle) {
  return const_cast<Sample*>(static_cast<const Mixer*>(this)->findSample(handle));
}

// A slot index alone is not enough: the generation must match too, or the handle is treated as
// unknown.
const Mixer::Sample* Mixer::findSample(DWORD handle) const {
  if (kindOf(handle) != KIND_SAMPLE || slotOf(handle) >= samples.size()) return nullptr;
  const Sample& s = samples[slotOf(handle)];
  return s.generation == generationOf(handle) ? &s : nullptr;
}

Mixer::Playback* Mixer::findPlayback(DWORD handle) {
  return const_cast<Playback*>(static_cast<const Mixer*>(this)->findPlayback(handle));
}

// A FREE voice has no valid handle, so a sample channel that has ended or been stopped is not
// found any more. A stopped stream is still found until it is freed.
const Mixer::Playback* Mixer::findPlayback(DWORD handle) const {
  const Playback* p = nullptr;
  if (kindOf(handle) == KIND_CHANNEL && slotOf(handle) < voices.size())
    p = &voices[slotOf(handle)].playback;
  else if (kindOf(handle) == KIND_STREAM && slotOf(handle) < streams.size() &&
           streams[slotOf(handle)].bUsed)
    p = &streams[slotOf(handle)].playback;
  if (!p || p->state == FREE || p->generation != generationOf(handle)) return nullptr;
  return p;
}

Mixer::Stream* Mixer::findStream(DWORD handle) {
  if (kindOf(handle) != KIND_STREAM || !findPlayback(handle)) return nullptr;
  return &streams[slotOf(handle)];
}

// The data itself decides the format: whatever is not recognised as WAV goes to the Ogg decoder,
// whose error is then the result. Both paths obey the same size limit.
int Mixer::decodeSample(const void* data, size_t length, PcmData& pcm) const {
  if (WavDecoder::isWav(data, length)) return WavDecoder::decode(data, length, MAX_SAMPLE_VALUES, pcm);
  return decodeOgg(data, length, pcm);
}

// Clears position and slides of the previous use. READY marks a playback as handed out but not yet
// audible, since mix takes only PLAYING ones. Attributes count from 1 and the values array from 0,
// hence the -1.
void Mixer::resetPlayback(Playback& p, float rate, DWORD generation) const {
  p = Playback();
  p.state = READY;
  p.generation = generation;
  p.values[BASS_ATTRIB_FREQ - 1] = rate;
}

int Mixer::loadSample(const void* data, size_t length, DWORD maxPlaybacks, DWORD flags,
                      DWORD& handle) {
  handle = 0;
  if (maxPlaybacks < 1 || maxPlaybacks > MAX_PLAYBACKS) return BASS_ERROR_ILLPARAM;
  // Both limits are tested before the decoding, and voices are added only after it succeeds, so a
  // failed load changes neither table.
  if (samples.size() >= MAX_SLOTS || voices.size() + maxPlaybacks > MAX_SLOTS) return BASS_ERROR_MEM;
  Sample sample;
  int error = decodeSample(data, length, sample.pcm);
  if (error != BASS_OK) return error;
  sample.flags = flags;
  sample.generation = nextGeneration();
  // Each sample owns a contiguous run of voices. If the first sample asks for 4 playbacks and the
  // second for 2, they get voices 0 to 3 and 4 to 5.
  sample.firstVoice = static_cast<int>(voices.size());
  sample.voiceCount = static_cast<int>(maxPlaybacks);
  // samples.size() is the index this sample is about to receive, so it must be read before the
  // push_back below.
  for (DWORD i = 0; i < maxPlaybacks; ++i) voices.push_back(Voice{Playback(), static_cast<int>(samples.size())});
  handle = makeHandle(KIND_SAMPLE, sample.generation, samples.size());
  samples.push_back(std::move(sample));
  return BASS_OK;
}

int Mixer::getSampleInfo(DWORD handle, BASS_SAMPLE& info) const {
  const Sample* s = findSample(handle);
  if (!s) return BASS_ERROR_HANDLE;
  info = BASS_SAMPLE{};
  info.freq = static_cast<DWORD>(s->pcm.rate);
  info.volume = 1.0f;
  info.flags = s->flags;
  // The length is given in bytes as if the data were 16-bit, though floats are stored: 1000 stereo
  // frames are 2000 values and report 4000 bytes.
  info.length = static_cast<DWORD>(s->pcm.samples.size() * sizeof(int16_t));
  info.max = static_cast<DWORD>(s->voiceCount);
  info.origres = 16;
  info.chans = static_cast<DWORD>(s->pcm.chans);
  info.outvol = 1.0f;
  return BASS_OK;
}

// A free voice if there is one, else the voice furthest into the sample is taken over.
int Mixer::getChannel(DWORD handle, DWORD& channel) {
  channel = 0;
  Sample* s = findSample(handle);
  if (!s) return BASS_ERROR_HANDLE;
  int chosen = s->firstVoice;
  for (int i = s->firstVoice; i < s->firstVoice + s->voiceCount; ++i) {
    const Playback& p = voices[i].playback;
    if (p.state == FREE) {
      chosen = i;
      break;
    }
    // With no voice free and positions 500, 900 and 200, the second is taken. On equal positions
    // the earlier voice stays chosen.
    if (p.pos > voices[chosen].playback.pos) chosen = i;
  }
  // The new generation invalidates the handle of whoever held this voice before, so a late call
  // from there cannot disturb the new sound.
  resetPlayback(voices[chosen].playback, static_cast<float>(s->pcm.rate), nextGeneration());
  channel = makeHandle(KIND_CHANNEL, voices[chosen].playback.generation, chosen);
  return BASS_OK;
}

int Mixer::findFreeStreamSlot() {
  for (size_t i = 0; i < streams.size(); ++i)
    if (!streams[i].bUsed) return static_cast<int>(i);
  if (streams.size() >= MAX_SLOTS) return -1;
  streams.emplace_back();
  return static_cast<int>(streams.size() - 1);
}

int Mixer::createStream(const void* data, size_t length, DWORD flags, DWORD& handle) {
  handle = 0;
  if (!data) return BASS_ERROR_FILEOPEN;
  auto decoder = std::make_unique<OggDecoder>();
  // Opened before a slot is looked for, so bad data does not touch the stream table.
  int error = decoder->open(data, length);
  if (error != BASS_OK) return error;
  int slot = findFreeStreamSlot();
  if (slot < 0) return BASS_ERROR_MEM;
  Stream& s = streams[slot];
  s = Stream();
  // Half a second of sound, but at least 16384 frames: 44100 Hz gives 22050, while 22050 Hz would
  // give 11025 and is raised to 16384.
  s.ringFrames = std::max(16384, decoder->rate() / 2);
  s.ring.assign(static_cast<size_t>(s.ringFrames) * decoder->channels(), 0.0f);
  s.decoder = std::move(decoder);
  s.bLoop = (flags & BASS_SAMPLE_LOOP) != 0;
  s.bUsed = true;
  resetPlayback(s.playback, static_cast<float>(s.decoder->rate()), nextGeneration());
  s.playback.state = STOPPED_STATE;
  handle = makeHandle(KIND_STREAM, s.playback.generation, slot);
  return BASS_OK;
}

// Assigning an empty Stream releases decoder and ring and clears bUsed. The slot stays in the
// table for findFreeStreamSlot to hand out again.
int Mixer::freeStream(DWORD handle) {
  Stream* s = findStream(handle);
  if (!s) return BASS_ERROR_HANDLE;
  *s = Stream();
  return BASS_OK;
}

// Both indices count frames since the last rewind and pos is measured on the same scale, so all
// three must return to 0 together. Filling at once gives the next mix something to play. If the
// rewind fails, the ring stays empty and the next mix stops the stream.
void Mixer::restartStream(Stream& s) {
  s.bDecoderEnded = !s.decoder->rewind();
  s.readIndex = s.writeIndex = 0;
  s.playback.pos = 0.0;
  fillStream(s);
}

int Mixer::play(DWORD handle, bool restart) {
  Playback* p = findPlayback(handle);
  if (!p) return BASS_ERROR_HANDLE;
  if (outputState != RUNNING) return BASS_ERROR_START;
  if (Stream* s = findStream(handle)) {
    // A stream that was played to its end starts over even without restart; one stopped midway
    // resumes at its position.
    bool drained = s->bDecoderEnded && s->readIndex >= s->writeIndex;
    if (restart || drained) restartStream(*s);
  } else if (restart) {
    p->pos = 0.0;
  }
  p->state = PLAYING;
  return BASS_OK;
}

int Mixer::stop(DWORD handle) {
  Playback* p = findPlayback(handle);
  if (!p) return BASS_ERROR_HANDLE;
  // Stopping a sample channel gives its voice back and ends its handle, whereas a stream keeps
  // handle, position and buffered data.
  p->state = kindOf(handle) == KIND_STREAM ? STOPPED_STATE : FREE;
  return BASS_OK;
}

DWORD Mixer::isActive(DWORD handle) const {
  const Playback* p = findPlayback(handle);
  return p && p->state == PLAYING ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
}

int Mixer::checkAttribute(DWORD attrib, float value, bool bSlide) const {
  if (attrib < BASS_ATTRIB_FREQ || attrib > BASS_ATTRIB_PAN) return BASS_ERROR_ILLTYPE;
  // Needed above all for slides, whose volume target has no lower bound and would otherwise accept
  // minus infinity.
  if (!std::isfinite(value)) return BASS_ERROR_ILLPARAM;
  bool ok = attrib == BASS_ATTRIB_FREQ  ? value == 0.0f || (value >= MIN_RATE && value <= MAX_RATE)
            : attrib == BASS_ATTRIB_VOL ? value <= 1.0f && (bSlide || value >= 0.0f)
                                        : value >= -1.0f && value <= 1.0f;
  return ok ? BASS_OK : BASS_ERROR_ILLPARAM;
}

int Mixer::setAttribute(DWORD handle, DWORD attrib, float value) {
  return changeAttribute(handle, attrib, value, 0, false);
}

int Mixer::slideAttribute(DWORD handle, DWORD attrib, float target, DWORD ms) {
  return changeAttribute(handle, attrib, target, ms, true);
}

// A rate of 0 means the source's own rate; a negative volume target of a slide stops the
// channel at its end (at once for a slide of 0 ms).
int Mixer::changeAttribute(DWORD handle, DWORD attrib, float target, DWORD ms, bool bSlide) {
  Playback* p = findPlayback(handle);
  if (!p) return BASS_ERROR_HANDLE;
  int error = checkAttribute(attrib, target, bSlide);
  if (error != BASS_OK) return error;
  if (attrib == BASS_ATTRIB_FREQ && target == 0.0f) {
    Stream* s = findStream(handle);
    target = static_cast<float>(s ? s->decoder->rate() : samples[voices[slotOf(handle)].sample].pcm.rate);
  }
  // An immediate change goes through the slide record too, setting framesLeft to 0, and so cancels
  // a slide still running on that attribute.
  Slide& slide = p->slides[attrib - 1];
  slide.target = target;
  // Slides are counted in output frames: 500 ms at 44100 Hz are 22050 frames. A result of 0
  // applies the target at once.
  slide.framesLeft = static_cast<long>(static_cast<double>(ms) * outputRate / 1000.0);
  if (slide.framesLeft > 0) {
    // The step starts from the current value, so a slide that replaces another continues without a
    // jump.
    slide.step = (target - p->values[attrib - 1]) / slide.framesLeft;
    return BASS_OK;
  }
  p->values[attrib - 1] = target;
  if (attrib == BASS_ATTRIB_VOL && target < 0.0f) stop(handle);
  return BASS_OK;
}

bool Mixer::getAttribute(DWORD handle, DWORD attrib, float& value) const {
  const Playback* p = findPlayback(handle);
  if (!p || attrib < BASS_ATTRIB_FREQ || attrib > BASS_ATTRIB_PAN) return false;
  value = p->values[attrib - 1];
  return true;
}

double Mixer::getPosition(DWORD handle) const {
  const Playback* p = findPlayback(handle);
  return p ? p->pos : -1.0;
}

int Mixer::setGlobalVolume(DWORD option, DWORD value) {
  // The scale runs from 0 to 10000, so 2500 becomes a factor of 0.25.
  if (value > 10000) return BASS_ERROR_ILLPARAM;
  float volume = value / 10000.0f;
  switch (option) {
    case BASS_CONFIG_GVOL_SAMPLE: volumeSample = volume; return BASS_OK;
    case BASS_CONFIG_GVOL_STREAM: volumeStream = volume; return BASS_OK;
    case BASS_CONFIG_GVOL_MUSIC: volumeMusic = volume; return BASS_OK;
    default: return BASS_ERROR_ILLTYPE;
  }
}

float Mixer::getGlobalVolume(DWORD option) const {
  return option == BASS_CONFIG_GVOL_SAMPLE ? volumeSample
         : option == BASS_CONFIG_GVOL_STREAM ? volumeStream
                                             : volumeMusic;
}

int Mixer::countPlaying(DWORD handle) const {
  const Sample* s = findSample(handle);
  if (!s) return 0;
  return static_cast<int>(std::count_if(voices.begin() + s->firstVoice, voices.begin() + s->firstVoice + s->voiceCount,
                                        [](const Voice& v) { return v.playback.state == PLAYING; }));
}

// Playbacks are left untouched: outside RUNNING they keep state and position, mix delivers silence
// and play is refused.
void Mixer::setOutputState(OutputState state) { outputState = state; }

// Voices become FREE, which ends their channel handles; stream handles remain usable.
void Mixer::stopAll() {
  for (Voice& v : voices)
    if (v.playback.state != FREE) v.playback.state = FREE;
  for (Stream& s : streams)
    if (s.bUsed) s.playback.state = STOPPED_STATE;
}

void Mixer::fillStream(Stream& s) {
  // Guards against looping forever: a rewind that is followed by no frames at all ends the stream
  // instead of causing another rewind.
  bool decodedSinceRewind = s.writeIndex > 0;
  while (!s.bDecoderEnded && s.writeIndex - s.readIndex < s.ringFrames) {
    long at = s.writeIndex % s.ringFrames;
    // A read must fit the free space and must not cross the end of the ring. With 16384 frames,
    // readIndex 5000 and writeIndex 16000, 5384 are free but only 384 lie before the end, so the
    // next pass continues at offset 0.
    long space = std::min(s.ringFrames - (s.writeIndex - s.readIndex), s.ringFrames - at);
    long n = s.decoder->read(&s.ring[static_cast<size_t>(at) * s.decoder->channels()], space);
    if (n > 0) {
      s.writeIndex += n;
      decodedSinceRewind = true;
    } else if (n < 0 || !s.bLoop || !decodedSinceRewind || !s.decoder->rewind()) {
      s.bDecoderEnded = true;
    } else {
      decodedSinceRewind = false;
    }
  }
}

void Mixer::updateStreams() {
  for (Stream& s : streams)
    if (s.bUsed && s.playback.state == PLAYING) fillStream(s);
}

// Advances the running slides by one output frame; false when a volume slide ended below 0.
bool Mixer::stepSlides(Playback& p) const {
  for (int a = 0; a < 3; ++a) {
    Slide& slide = p.slides[a];
    if (slide.framesLeft <= 0) continue;
    if (--slide.framesLeft == 0) {
      // The target is assigned exactly, so rounding errors from the many small steps do not
      // remain.
      p.values[a] = slide.target;
      if (a == BASS_ATTRIB_VOL - 1 && slide.target < 0.0f) return false;
    } else {
      p.values[a] += slide.step;
    }
  }
  return true;
}

// Pan only lowers the opposite side: 0 leaves both at full volume, 0.5 gives left 0.5 and right 1.
// A slide to a negative volume is silent from the moment it passes 0.
void Mixer::gains(const Playback& p, float global, float& left, float& right) const {
  float volume = std::max(0.0f, p.values[BASS_ATTRIB_VOL - 1]) * global;
  float pan = p.values[BASS_ATTRIB_PAN - 1];
  left = volume * std::min(1.0f, 1.0f - pan);
  right = volume * std::min(1.0f, 1.0f + pan);
}

void Mixer::mixVoice(Voice& v, float* out, int frames) {
  const PcmData& pcm = samples[v.sample].pcm;
  const bool bLoop = (samples[v.sample].flags & BASS_SAMPLE_LOOP) != 0;
  const long length = pcm.frames();
  // For mono this is 0, so both outputs read the same channel.
  const int right = pcm.chans - 1;
  Playback& p = v.playback;
  for (int f = 0; f < frames; ++f) {
    if (!stepSlides(p)) break;
    if (p.pos >= length) {
      if (!bLoop) break;
      // fmod rather than one subtraction, because a single step can be longer than a very short
      // sample.
      p.pos = std::fmod(p.pos, static_cast<double>(length));
    }
    long i = static_cast<long>(p.pos);
    // The last frame blends into the first when looping, which avoids a click at the seam;
    // otherwise it blends with itself.
    long next = i + 1 < length ? i + 1 : (bLoop ? 0 : i);
    float frac = static_cast<float>(p.pos - i);
    const float* a = &pcm.samples[static_cast<size_t>(i) * pcm.chans];
    const float* b = &pcm.samples[static_cast<size_t>(next) * pcm.chans];
    float gl, gr;
    gains(p, volumeSample, gl, gr);
    out[2 * f] += (a[0] + (b[0] - a[0]) * frac) * gl;
    out[2 * f + 1] += (a[right] + (b[right] - a[right]) * frac) * gr;
    // A 22050 Hz source on a 44100 Hz output moves 0.5 frames per output frame, so every second
    // value is interpolated.
    p.pos += p.values[BASS_ATTRIB_FREQ - 1] / outputRate;
  }
  if (p.pos >= length && !bLoop) p.state = FREE;
  // Frees the voice when a volume slide has ended below 0. While the slide still runs framesLeft
  // is above 0, so a volume that is already negative does not end it early.
  if (p.slides[BASS_ATTRIB_VOL - 1].framesLeft == 0 && p.values[BASS_ATTRIB_VOL - 1] < 0.0f)
    p.state = FREE;
}

void Mixer::mixStream(Stream& s, float* out, int frames) {
  Playback& p = s.playback;
  const int chans = s.decoder->channels();
  const int right = chans - 1;
  for (int f = 0; f < frames; ++f) {
    long i = static_cast<long>(p.pos);
    // Tested before stepSlides, so slides and position both stand still while the stream waits for
    // data.
    if (i + 1 >= s.writeIndex && !s.bDecoderEnded) break;  // buffer empty: wait for the decoder
    if (i >= s.writeIndex) {
      p.state = STOPPED_STATE;  // the end of a stream that does not loop
      break;
    }
    if (!stepSlides(p)) {
      p.state = STOPPED_STATE;
      break;
    }
    long next = std::min(i + 1, s.writeIndex - 1);
    float frac = static_cast<float>(p.pos - i);
    const float* a = &s.ring[static_cast<size_t>(i % s.ringFrames) * chans];
    const float* b = &s.ring[static_cast<size_t>(next % s.ringFrames) * chans];
    float gl, gr;
    gains(p, volumeStream, gl, gr);
    out[2 * f] += (a[0] + (b[0] - a[0]) * frac) * gl;
    out[2 * f + 1] += (a[right] + (b[right] - a[right]) * frac) * gr;
    p.pos += p.values[BASS_ATTRIB_FREQ - 1] / outputRate;
  }
  // Hands played frames back to fillStream. At position 1200.5 frame 1200 is kept, as it is still
  // needed for interpolation. The limit to writeIndex matters when the last step jumps past the
  // buffered end.
  s.readIndex = std::max(s.readIndex, std::min(static_cast<long>(p.pos), s.writeIndex));
}

void Mixer::mix(float* out, int frames) {
  // Voices and streams add to the buffer, so it must start at zero; this also provides the silence
  // when the output is not running.
  std::fill(out, out + 2 * frames, 0.0f);
  if (outputState != RUNNING) return;
  for (Voice& v : voices)
    if (v.playback.state == PLAYING) mixVoice(v, out, frames);
  for (Stream& s : streams)
    if (s.bUsed && s.playback.state == PLAYING) mixStream(s, out, frames);
  // Clamped only after everything is summed: two sounds at 0.8 make 1.6 and come out as 1.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::render(float* out, int frames) {
  // Working in chunks refills the streams in between, so a long request does not outrun their
  // rings. 3000 frames are mixed as 1024, 1024 and 952.
  for (int done = 0; done < frames; done += MIX_CHUNK) {
    updateStreams();
    mix(out + 2 * done, std::min(MIX_CHUNK, frames - done));
  }
}
