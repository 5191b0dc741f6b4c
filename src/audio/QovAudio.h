#pragma once
// The engine's audio layer: opens the output device, holds the mute state, pauses with the
// engine's mode and keeps the current music stream.
#include <string>

class RuntimeClass;
class SoundStream;

class QovAudio {
public:
  QovAudio();
  virtual RuntimeClass* getClass();
  virtual ~QovAudio();
  virtual void onQOVmodeChange(int oldMode, int newMode);

  QovAudio(const QovAudio&) = delete;
  QovAudio& operator=(const QovAudio&) = delete;

  // Name of an audio library error code ("BASS_ERROR_HANDLE"); an unnamed code is fatal.
  static std::string getBASSErrorString(int code);
  void dumpInfo();
  void setMasterVolume(float volume);
  // Stops every playing sound and stream and forgets the current music.
  void restart();
  void playMusic(SoundStream* stream);
  void fadeMusic(float volume, double time);
  // Writes the audio keys into the user configuration (the destructor does it too).
  void writeConfiguration();

  int frequency = 0;
  bool bMute = false;
  SoundStream* pCurrentMusic = nullptr;
};
