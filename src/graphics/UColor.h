/*
 * Packs four 8-bit channels into one word and converts to and from uint32_t implicitly, so either
 * type can be passed for the other. Each setter replaces one channel and keeps the other three.
 */
#pragma once
// The 32-bit colour word 0xAARRGGBB; in memory (little-endian) its bytes are blue, green, red,
// alpha, the layout of D3DFMT_A8R8G8B8.
#include <cstdint>

struct UColor {
  uint32_t argb = 0;

  constexpr UColor() = default;
  constexpr UColor(uint32_t word) : argb(word) {}
  // Channels are cut to their low 8 bits, not clamped: a red of 256 becomes 0.
  static constexpr UColor fromARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return UColor(((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
  }
  constexpr operator uint32_t() const { return argb; }

  constexpr uint8_t getA() const { return uint8_t(argb >> 24); }
  constexpr uint8_t getR() const { return uint8_t(argb >> 16); }
  constexpr uint8_t getG() const { return uint8_t(argb >> 8); }
  constexpr uint8_t getB() const { return uint8_t(argb); }
  void setA(uint32_t a) { argb = (argb & 0x00FFFFFFu) | ((a & 0xFF) << 24); }
  void setR(uint32_t r) { argb = (argb & 0xFF00FFFFu) | ((r & 0xFF) << 16); }
  void setG(uint32_t g) { argb = (argb & 0xFFFF00FFu) | ((g & 0xFF) << 8); }
  void setB(uint32_t b) { argb = (argb & 0xFFFFFF00u) | (b & 0xFF); }
};
static_assert(sizeof(UColor) == 4, "UColor is one 32-bit word");
