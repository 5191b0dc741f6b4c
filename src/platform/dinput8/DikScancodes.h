#pragma once
// The DirectInput keyboard code (DIK_) of an SDL scancode; 0 for keys without one.
#include <SDL.h>

#include <cstdint>

uint8_t dikFromScancode(SDL_Scancode scancode);
