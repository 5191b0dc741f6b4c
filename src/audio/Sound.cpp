/*
 * Loads a sound effect into a BASS sample and starts playbacks of it through short-lived
 * SoundChannel objects. The sample's native rate, kept in info, is what SoundChannel scales pitch
 * factors by, and lastPlayTime and minInterval are shared by all channels of the sound.
 */
#include "audio/Sound.h"

#include "audio/QovAudio.h"
#include "audio/SoundChannel.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryFile.h"
#include "engine/Qov.h"
#include "platform/win32/CRandom.h"

QOV_IMPLEMENT_CLASS(Sound, QovBase, "Sound");

Sound::Sound(const std::string& name, bool bLoop, int maxPlaybacks) {
  // While muted, pSample stays 0 and info stays zeroed.
  if (qov->audio->bMute) return;
  qovLog("Sound::Sound", "Loading sound file '%s'.", name.c_str());
  // A local is enough: BASS_SampleLoad copies the data, unlike a stream, which goes on reading its
  // file memory.
  MemoryFile f(name);
  DWORD bassFlags = bLoop ? DWORD(BASS_SAMPLE_LOOP) : 0u;
  // BASS_SAMPLE_OVER_POS lets a new playback replace the one furthest along once maxPlaybacks are
  // in use.
  QOV_ASSERT_MSG(pSample=BASS_SampleLoad( true, f.pData, 0, f.size, maxPlaybacks, bassFlags| BASS_SAMPLE_OVER_POS | BASS_SAMPLE_VAM ),
                 QovAudio::getBASSErrorString(BASS_ErrorGetCode()).c_str());
  info = BASS_SAMPLE{};
  QOV_ASSERT_MSG(BASS_SampleGetInfo(pSample,&info),
                 QovAudio::getBASSErrorString(BASS_ErrorGetCode()).c_str());
  qovLog("Sound::Sound", "\t%d Hz, %s.", static_cast<int>(info.freq), info.chans == 1 ? "mono" : "stereo");
}

Sound::~Sound() = default;

void Sound::play() {
  // Scales the random number to a fraction: 16384 gives 0.5, and with minPitch -0.1 and maxPitch
  // 0.3 the factor becomes 1.1.
  float t = static_cast<float>(crtRand()) * (1.0f / 32768.0f);
  playAtFrequency(1.0f + (minPitch + (maxPitch - minPitch) * t));
}

void Sound::playAtFrequency(float factor) {
  SoundChannel channel(this);
  channel.setFrequency(factor, 0.0);
  channel.play();
}
