#pragma once
// Text that arrives from outside (datagrams, recordings, server replies) is cleaned of control
// bytes where it enters. Kept are the two control sequences the game's own texts use: colour
// markup that TextLine reads and the glyph escape 0x1F b1 b2 (both bytes 0x80 or above). Every
// other byte below 0x20, and 0x7F, is removed.
#include <cstddef>
#include <string>

class RemoteText {
public:
  // In place; allocates only when there is something to remove.
  static void clean(std::string& text);
  static std::string cleaned(std::string text);
  // Length of a readable markup or escape sequence at `at` (0 when there is none).
  static size_t sequenceAt(const std::string& text, size_t at);
};
