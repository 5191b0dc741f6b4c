/*
 * Plays a music file from memory as a BASS stream and frees it on destruction. QovAudio decides
 * which stream is current and calls play and setVolume; a timed fade to zero ends by stopping the
 * stream.
 */
#include "audio/SoundStream.h"

#include <algorithm>

#include "audio/QovAudio.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"

namespace {
constexpr float SOUND_STREAM_SILENT_TARGET = -0.001f;  // a negative volume target stops the stream at the end
}

// The file is loaded into f before the mute test. It has to be a member, because BASS reads from
// that memory for as long as the stream exists.
SoundStream::SoundStream(const std::string& name, bool bLoop) : f(name) {
  if (qov->audio->bMute) return;
  qovLog("SoundStream::SoundStream", "Creating stream for '%s'.", name.c_str());
  DWORD bassFlags = bLoop ? DWORD(BASS_SAMPLE_LOOP) : 0u;
  QOV_ASSERT_MSG(pStream=BASS_StreamCreateFile( true, f.pData, 0, f.size, bassFlags),
                 QovAudio::getBASSErrorString(BASS_ErrorGetCode()).c_str());
}

SoundStream::~SoundStream() {
  // The handle is 0 when the sound was muted at construction. The stream is freed in this body,
  // before the member f and its memory are destroyed.
  if (pStream != 0) {
    BASS_ChannelStop(pStream);
    BASS_StreamFree(pStream);
  }
}

void SoundStream::setVolume(float volume, double time) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (time == 0.0)
    BASS_ChannelSetAttribute(pStream, BASS_ATTRIB_VOL, volume);
  else
    BASS_ChannelSlideAttribute(pStream, BASS_ATTRIB_VOL, volume == 0.0f ? SOUND_STREAM_SILENT_TARGET : volume,
                               static_cast<DWORD>(time * 1000));
}

void SoundStream::play() {
  if (BASS_ChannelIsActive(pStream) == BASS_ACTIVE_PLAYING) return;
  // An earlier fade may have left the volume near zero, so it is restored before the restart.
  setVolume(1.0f, 0.0);
  BASS_ChannelPlay(pStream, true);
}
