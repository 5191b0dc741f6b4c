#pragma once
// One playback of a Sound. Dropping the object leaves the playback running.
#include "engine/QovBase.h"
#include "engine/Vec3.h"
#include "platform/audiolib/AudioLibrary.h"

class Sound;

class SoundChannel : public QovBase {
  QOV_DECLARE_CLASS(SoundChannel)
public:
  // Takes a channel of the sound's sample; it does not play yet.
  explicit SoundChannel(Sound* sound);
  ~SoundChannel() override;

  // time 0 sets at once, else the attribute slides over that many seconds.
  void setFrequency(float factor, double time);
  void setVolume(float volume, double time);
  void setPan(float pan, double time);
  // Pan from the x of a position measured from the screen's centre.
  void setPanFromX(const Vec3& position);
  void stop();
  // Starts unless the sound's minimum interval since its last start has not passed.
  void play();

  Sound* pSound = nullptr;
  DWORD hChannel = 0;

private:
  void applyAttribute(DWORD attrib, float value, double time);
};
