#pragma once
// RIFF WAVE reader for samples: PCM 8/16/24/32-bit and 32-bit float, one or two channels.
// Every size in the file is checked against the buffer.
#include <cstddef>

#include "platform/audiolib/PcmData.h"

class WavDecoder {
public:
  static bool isWav(const void* data, size_t length);
  // 0 on success, else an audio library error code.
  static int decode(const void* data, size_t length, size_t maxSamples, PcmData& out);
};
