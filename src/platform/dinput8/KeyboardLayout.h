#pragma once
// The player's keyboard layout as SDL knows it: the key each scancode types under the active
// layout, and the layout's changes while the game runs.
#include <SDL.h>

#include <string>

// The character the key types under the active layout, as its key cap shows it (upper case),
// in the code page (1252 or 1250): one byte. Empty for keys that type no printable character
// (Shift, F1, Space, keypad keys, dead keys) and for characters the code page lacks.
std::string keyCapName(SDL_Scancode scancode, int codePage);

// Fed by the keyboard device: SDL reported a new layout (SDL_KEYMAPCHANGED).
void noteKeyboardLayoutChanged();
// Counts the layout changes reported so far.
unsigned keyboardLayoutChanges();
