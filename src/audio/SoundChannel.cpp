/*
 * Controls one playback of a Sound through a BASS channel handle. The constructor obtains the
 * channel, the setters change its attributes at once or by a slide, and play starts it subject to
 * the interval stored in the Sound.
 */
#include "audio/SoundChannel.h"

#include <algorithm>

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "graphics/QovGraphics.h"

QOV_IMPLEMENT_CLASS(SoundChannel, QovBase, "SoundChannel");

namespace {
constexpr float SILENT_TARGET = -0.001f;  // a negative volume target stops the channel at the end
constexpr int DEFAULT_VIRTUAL_WIDTH = 800;
}  // namespace

SoundChannel::SoundChannel(Sound* sound) {
  pSound = sound;
  QOV_ASSERT_MSG(pSound!=NULL, "Assertion failed.");  // spelled out: QOV_ASSERT would expand NULL
  // Passing false lets BASS reuse one of the sample's existing channels when its limit is reached,
  // so an older playback may be cut off.
  hChannel = BASS_SampleGetChannel(pSound->pSample, false);
}

SoundChannel::~SoundChannel() = default;

void SoundChannel::applyAttribute(DWORD attrib, float value, double time) {
  if (time == 0.0)
    BASS_ChannelSetAttribute(hChannel, attrib, value);
  else
    BASS_ChannelSlideAttribute(hChannel, attrib, value, static_cast<DWORD>(time * 1000));
}

// A factor above 100 is a rate in Hz.
void SoundChannel::setFrequency(float factor, double time) {
  // With a 22050 Hz sample, 1.5 gives 33075 Hz, while 44100 is taken as a rate directly. Exactly
  // 100 still counts as a factor, and negative factors become 0.
  float rate = factor > 100.0f ? factor : std::max(factor, 0.0f) * static_cast<float>(pSound->info.freq);
  applyAttribute(BASS_ATTRIB_FREQ, rate, time);
}

void SoundChannel::setVolume(float volume, double time) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // The stopping target is used for slides alone; setting 0 at once leaves the channel playing
  // silently.
  applyAttribute(BASS_ATTRIB_VOL, time != 0.0 && volume == 0.0f ? SILENT_TARGET : volume, time);
}

void SoundChannel::setPan(float pan, double time) {
  applyAttribute(BASS_ATTRIB_PAN, std::clamp(pan, -1.0f, 1.0f), time);
}

void SoundChannel::setPanFromX(const Vec3& position) {
  int w = qov->pQovGraphics ? qov->pQovGraphics->viewWidth : DEFAULT_VIRTUAL_WIDTH;
  int h = w / 2;
  // Maps x from [-h, h] to [0, 1]. With a width of 800, x = 200 gives 0.75 and so a pan of 0.5;
  // positions off the screen stay at full left or right.
  float t = std::clamp((position.x + h) / (2.0f * h), 0.0f, 1.0f);
  setPan(-1.0f + 2.0f * t, 0.0);
}

void SoundChannel::stop() { BASS_ChannelStop(hChannel); }

void SoundChannel::play() {
  double now = qov->timeKeeper->getTime();
  // The last start is stored in the Sound, so the limit spans its channels: with minInterval 0.1
  // and a start at 5.0, a request at 5.05 is refused and one at 5.2 plays.
  if (pSound->lastPlayTime + pSound->minInterval <= now) {
    BASS_ChannelPlay(hChannel, false);
    pSound->lastPlayTime = qov->timeKeeper->getTime();
  } else {
    BASS_ChannelStop(hChannel);
  }
}
