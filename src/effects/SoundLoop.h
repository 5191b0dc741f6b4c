#pragma once
// Holds at most one playing channel for a beam or a long-lived bullet: started, panned with its
// owner and faded out when the owner ends. Sound is a client matter: nothing plays on the
// serving side.
#include <memory>

#include "audio/SoundChannel.h"
#include "engine/QovBase.h"

class Sound;

class SoundLoop : public QovBase {
public:
  static constexpr double RELEASE_FADE = 0.25;

  SoundLoop();
  // A playing channel fades out while a role is active; otherwise it is released at once.
  ~SoundLoop() override;

  // Fades out a held channel and starts a new one at 1 + pitchOffset, panned from x, faded in
  // over fadeIn seconds when that is above 0.
  void play(Sound* sound, float x, float y, float z, float pitchOffset, double fadeIn);
  void stop(double fadeTime);
  void setPosition(float x, float y, float z);
  // 0 without a channel.
  DWORD getChannelHandle() const;

  std::unique_ptr<SoundChannel> channel;

private:
  void release(double fadeTime);
};
