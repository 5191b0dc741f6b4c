/*
 * Turns a playback's failure wording into the player's sentence: describe() puts the recording's
 * path and a translated reason into one translated pattern, and the reason comes from an exact
 * match in a small table.
 */
#include "game/PlaybackFailureText.h"

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {

struct PlaybackReason {
  // Compared character by character, so a wording changed in only one of the two places ends in
  // the general damaged text.
  const char* failure;  // as NetPlayback words it
  int textId;
};
const PlaybackReason kPlaybackReasons[] = {
    {"it cannot be opened", TextId::RECORDINGNOTOPENED},
    {"its header is cut short", TextId::RECORDINGHEADERSHORT},
    {"it is not a recording of this game", TextId::RECORDINGFOREIGN},
    {"it is of another version", TextId::RECORDINGOTHERVERSION},
};

}  // namespace

int PlaybackFailureText::reasonTextId(const std::string& failure) {
  for (const PlaybackReason& reason : kPlaybackReasons)
    if (failure == reason.failure) return reason.textId;
  return TextId::RECORDINGDAMAGED;
}

std::string PlaybackFailureText::describe(const std::string& recordingPath, const std::string& failure) {
  const Language& language = *qov->language;
  // The translated pattern has to take two strings, the path first and the reason second.
  return stringFormat(language.get(TextId::RECORDINGUNPLAYABLE), recordingPath.c_str(),
                      language.get(reasonTextId(failure)));
}
