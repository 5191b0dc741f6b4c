#pragma once
// Decoded audio: interleaved float frames of one or two channels.
#include <vector>

struct PcmData {
  std::vector<float> samples;
  int chans = 0;
  int rate = 0;
  long frames() const { return chans ? static_cast<long>(samples.size()) / chans : 0; }
};
