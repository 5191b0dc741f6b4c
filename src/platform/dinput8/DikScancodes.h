#pragma once
// The DirectInput keyboard codes (DIK_) of SDL scancodes and back.
#include <SDL.h>

#include <cstdint>

// 0 for keys without a code.
uint8_t dikFromScancode(SDL_Scancode scancode);
// SDL_SCANCODE_UNKNOWN for codes without a key.
SDL_Scancode scancodeFromDik(uint8_t dik);
