#pragma once
// The character each key typed under the user's keyboard layout, taken from the window system's
// text events (UTF-8) and turned into the game's current code page (1252, or 1250 for the
// Central European edition). A character the code page lacks is refused, never mangled. Key
// codes stay the layout-free scan codes; only the typed character follows the layout.
#include <cstdint>
#include <string>

class TypedText {
public:
  // What the last press of a key typed.
  enum : int { NO_TEXT = -1, REFUSED = 0 };

  // The code page typed characters are turned into; 1252 unless set.
  static void setCodePage(int codePage);
  static int codePage();

  // Fed by the keyboard device: a key went down (DIK code), then text arrived for it.
  static void onKeyDown(uint8_t key);
  static void onText(const char* utf8);
  // A key went down anew (not the system's repeat of a held key).
  static void onKeyPress();
  // How many keys went down anew so far: a text line opened by a key takes no text before the
  // next press (the opening key's own text may come with or after its release).
  static uint64_t keyPresses();
  // Forgets every key's text and the queue (a new keyboard device).
  static void reset();

  // Every character that text events brought, with or without a key (dead keys, input
  // methods), waits in arrival order until taken; characters the code page lacks are dropped.
  // Presses of Backspace (8) and Return or keypad Enter (13) are queued among them.
  // The queue holds QUEUE_SIZE characters; beyond that new text is dropped.
  enum : int { QUEUE_SIZE = 512 };
  // Moves up to `capacity` queued characters into `out` in order; returns how many.
  static int takeQueued(char* out, int capacity);

  // The code-page byte the last press of the key typed; REFUSED for a character outside the
  // code page or several characters at once; NO_TEXT when no text came with the press.
  static int character(uint8_t key);
  // Whether the window system delivers text at all (then a press without text typed nothing).
  static bool deliversText();

  // One character from UTF-8 in the code page; REFUSED when there is not exactly one character
  // or the code page lacks it.
  static int toCodePage(const std::string& utf8, int codePage);
};
