#pragma once
// The player's sentence for a recording that cannot be played, in the current language: the
// playback's reason (NetPlayback::failure) mapped onto our own texts, "it is damaged" for the
// reasons that only the log spells out.
#include <string>

class PlaybackFailureText {
public:
  static std::string describe(const std::string& recordingPath, const std::string& failure);
  // The text id of a playback reason.
  static int reasonTextId(const std::string& failure);
};
