#pragma once
// One music file played as a stream decoded from the memory that holds the whole file.
#include <string>

#include "engine/MemoryFile.h"
#include "engine/QovBase.h"
#include "platform/audiolib/AudioLibrary.h"

class SoundStream : public QovBase {
public:
  SoundStream(const std::string& name, bool bLoop);
  ~SoundStream() override;

  // time 0 sets at once, else the volume slides over that many seconds (to 0: then stops).
  void setVolume(float volume, double time);
  // Starts from the beginning at full volume unless already playing.
  void play();

  MemoryFile f;
  DWORD pStream = 0;
};
