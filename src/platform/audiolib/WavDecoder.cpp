/*
 * Walks the chunks of a RIFF WAVE image in memory and converts its first data chunk to floats. The
 * fmt chunk fills a Format that sampleAt needs, so it has to come before the data chunk; other
 * chunks are stepped over. The output is written only after the format and the sample count have
 * been accepted.
 */
#include "platform/audiolib/WavDecoder.h"

#include <cstdint>
#include <cstring>

#include "platform/audiolib/AudioLibrary.h"

namespace {

uint32_t readU32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Format {
  int tag = 0, chans = 0, bits = 0;
  uint32_t rate = 0;
};

// Scales integers by their negative limit, so 16-bit -32768 gives -1.0 and 32767 just under 1.0.
// 8-bit samples are unsigned with silence at 128.
float sampleAt(const unsigned char* p, const Format& f) {
  switch (f.bits) {
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<int16_t>(readU16(p)) / 32768.0f;
    case 24:
      // The three bytes go to the top of the word, which puts the sample's sign bit in the right
      // place.
      return static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) /
             2147483648.0f;
    default:
      if (f.tag == 3) {
        float v;
        uint32_t bits = readU32(p);
        memcpy(&v, &bits, 4);
        // NaN is the one value unequal to itself; it becomes silence.
        return v == v ? v : 0.0f;
      }
      return static_cast<int32_t>(readU32(p)) / 2147483648.0f;
  }
}

bool formatSupported(const Format& f) {
  if (f.chans < 1 || f.chans > 2 || f.rate < 1 || f.rate > 1000000) return false;
  if (f.tag == 1) return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
  return f.tag == 3 && f.bits == 32;
}

}  // namespace

bool WavDecoder::isWav(const void* data, size_t length) {
  auto* p = static_cast<const unsigned char*>(data);
  return data && length >= 12 && memcmp(p, "RIFF", 4) == 0 && memcmp(p + 8, "WAVE", 4) == 0;
}

int WavDecoder::decode(const void* data, size_t length, size_t maxSamples, PcmData& out) {
  if (!isWav(data, length)) return BASS_ERROR_FILEFORM;
  auto* p = static_cast<const unsigned char*>(data);
  Format format;
  size_t pos = 12;
  while (pos + 8 <= length) {
    uint32_t chunkSize = readU32(p + pos + 4);
    const unsigned char* body = p + pos + 8;
    size_t available = length - pos - 8;
    if (chunkSize > available) return BASS_ERROR_FILEFORM;  // truncated chunk
    if (memcmp(p + pos, "fmt ", 4) == 0 && chunkSize >= 16) {
      format.tag = readU16(body);
      format.chans = readU16(body + 2);
      format.rate = readU32(body + 4);
      format.bits = readU16(body + 14);
    } else if (memcmp(p + pos, "data", 4) == 0) {
      // A tag still 0 means no usable fmt chunk came before the data.
      if (!formatSupported(format)) return format.tag ? BASS_ERROR_FORMAT : BASS_ERROR_FILEFORM;
      size_t bytesPerSample = static_cast<size_t>(format.bits / 8);
      // Drops an incomplete last frame: 10 bytes of 16-bit stereo are 5 samples, cut to 4.
      size_t count = chunkSize / bytesPerSample / format.chans * format.chans;
      if (count == 0) return BASS_ERROR_EMPTY;
      if (count > maxSamples) return BASS_ERROR_MEM;
      out.samples.resize(count);
      for (size_t i = 0; i < count; ++i) {
        out.samples[i] = sampleAt(body + i * bytesPerSample, format);
      }
      out.chans = format.chans;
      out.rate = static_cast<int>(format.rate);
      return BASS_OK;
    }
    // Chunks start on even offsets: a body of 5 bytes moves pos by 8 + 5 + 1 = 14.
    pos += 8 + chunkSize + (chunkSize & 1);
  }
  return BASS_ERROR_FILEFORM;
}
