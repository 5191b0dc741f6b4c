/*
 * Feeds libvorbisfile from a block of memory through callbacks that share one cursor, and hands
 * the decoded audio out as interleaved floats. open must succeed before read is called; read then
 * moves through the data and returns fewer frames than asked for only at the end. rewind goes back
 * to the first frame without opening again.
 */
#include "platform/audiolib/OggDecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/audiolib/AudioLibrary.h"

OggDecoder::~OggDecoder() {
  if (bOpen) ov_clear(&file);
}

size_t OggDecoder::readCallback(void* ptr, size_t elementSize, size_t count, void* source) {
  auto* self = static_cast<OggDecoder*>(source);
  if (elementSize == 0) return 0;
  // Whole elements only, cut to what is left; 0 tells libvorbisfile that the data has ended.
  size_t n = std::min(count, (self->size - self->cursor) / elementSize);
  if (n == 0) return 0;
  memcpy(ptr, self->bytes + self->cursor, n * elementSize);
  self->cursor += n * elementSize;
  return n;
}

int OggDecoder::seekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* self = static_cast<OggDecoder*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(self->cursor)
                                          : static_cast<ogg_int64_t>(self->size);
  ogg_int64_t target = base + offset;
  // The end itself is a valid target, since libvorbisfile seeks there to learn the length.
  if (target < 0 || target > static_cast<ogg_int64_t>(self->size)) return -1;
  self->cursor = static_cast<size_t>(target);
  return 0;
}

long OggDecoder::tellCallback(void* source) {
  return static_cast<long>(static_cast<OggDecoder*>(source)->cursor);
}

int OggDecoder::open(const void* data, size_t length) {
  bytes = static_cast<const unsigned char*>(data);
  size = data ? length : 0;
  cursor = 0;
  ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
  if (ov_open_callbacks(this, &file, nullptr, 0, callbacks) != 0) return BASS_ERROR_FILEFORM;
  // Set before the format check, so the destructor also clears a file that opened but was refused.
  bOpen = true;
  vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
      info->rate > 1000000)
    return BASS_ERROR_FORMAT;
  chans = info->channels;
  sampleRate = static_cast<int>(info->rate);
  return BASS_OK;
}

long OggDecoder::read(float* out, long maxFrames) {
  long done = 0;
  while (done < maxFrames) {
    float** pcm = nullptr;
    int link = 0;
    long n = ov_read_float(&file, &pcm, static_cast<int>(std::min(maxFrames - done, 4096L)), &link);
    // A hole is a gap in the data; decoding resumes after it.
    if (n == OV_HOLE) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    vorbis_info* info = ov_info(&file, link);
    if (!info || info->channels != chans) return -1;  // a chained part we cannot mix
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < chans; ++c) out[(done + i) * chans + c] = pcm[c][i];
    done += n;
  }
  return done;
}

bool OggDecoder::rewind() { return bOpen && ov_pcm_seek(&file, 0) == 0; }
