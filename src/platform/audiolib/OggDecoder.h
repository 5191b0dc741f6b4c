#pragma once
// Ogg Vorbis decoding from a caller's memory through libvorbisfile. The bytes must stay valid
// while the decoder is open.
#include <cstddef>
#include <vorbis/vorbisfile.h>

class OggDecoder {
public:
  OggDecoder() = default;
  ~OggDecoder();
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // 0 on success, else an audio library error code (the data is not Ogg Vorbis, or has
  // a channel count other than 1 or 2).
  int open(const void* data, size_t length);
  // Decodes up to maxFrames interleaved frames; 0 at the end of the data, -1 on corrupt data.
  long read(float* out, long maxFrames);
  bool rewind();
  int channels() const { return chans; }
  int rate() const { return sampleRate; }

private:
  static size_t readCallback(void* ptr, size_t size, size_t count, void* source);
  static int seekCallback(void* source, ogg_int64_t offset, int whence);
  static long tellCallback(void* source);

  const unsigned char* bytes = nullptr;
  size_t size = 0;
  size_t cursor = 0;
  OggVorbis_File file{};
  bool bOpen = false;
  int chans = 0;
  int sampleRate = 0;
};
