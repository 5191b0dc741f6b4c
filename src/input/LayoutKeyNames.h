#pragma once
// Names of the keyboard keys as the player's layout prints them. Keys stay bound by position
// (scan codes), and the language names each position after its US key cap. A key whose cap the
// active layout prints differently takes the language's name of the US key that prints the same
// character (the AZERTY key in A's place prints Q: it is named as the language names Q; the key
// in M's place prints a comma: it is named as the language names the comma key), else the
// character itself (É, Ü, ²) when the fonts draw it, else its position's name.
#include <cstdint>
#include <string>

class LayoutKeyNames {
public:
  enum { KEYBOARD_KEYS = 256 };

  // The character the US key cap of scan code k shows (letters upper case); 0 for keys that
  // print none (and for k outside 1..255).
  static uint8_t usCap(int k);
  // The name of keyboard key k whose cap the active layout prints as `cap` (a code-page byte,
  // 0 when the layout gives none). `languageNames` holds the language's names of the 256 scan
  // codes; `bDrawable` tells whether the fonts draw `cap`.
  static std::string name(int k, uint8_t cap, const std::string* languageNames, bool bDrawable);
};
