#pragma once
// One sound effect: a sample loaded once from the data archive and played through channels.
#include <string>

#include "engine/QovBase.h"
#include "platform/audiolib/AudioLibrary.h"

class Sound : public QovBase {
  QOV_DECLARE_CLASS(Sound)
public:
  Sound(const std::string& name, bool bLoop, int maxPlaybacks);
  ~Sound() override;

  // One playback at a random frequency factor from [1 + minPitch, 1 + maxPitch].
  void play();
  void playAtFrequency(float factor);

  double lastPlayTime = 0.0;
  double minInterval = 0.0;
  float minPitch = 0.0f;
  float maxPitch = 0.0f;
  DWORD pSample = 0;
  BASS_SAMPLE info{};
};
