#pragma once
// What reads of a device's state show of N buttons whose presses and releases arrive as events
// between the reads: every press is read as a press of its own. Presses wait in a count per
// button; each is read as down once, and a read shows up between two of them, so N quick taps
// between two reads are read as down, up, down, ... over the next 2N - 1 reads. A button held
// when its presses are used up reads as down, as before.
#include <array>
#include <cstddef>
#include <cstdint>

template <size_t N>
class PressLatch {
public:
  // More presses than a player makes in a second wait no longer: a burst keeps this many.
  static constexpr uint8_t MAX_WAITING = 32;

  // A button went down (auto-repeats are not presses).
  void press(size_t button) {
    if (waiting[button] < MAX_WAITING) ++waiting[button];
  }
  // One read of a button that is `bHeld` now: whether the read shows it down.
  bool read(size_t button, bool bHeld) {
    if (waiting[button] == 0) return bReadDown[button] = bHeld;
    if (bReadDown[button]) return bReadDown[button] = false;  // the next press needs an up first
    --waiting[button];
    return bReadDown[button] = true;
  }
  // Forgets every press (the device starts afresh).
  void clear() {
    waiting.fill(0);
    bReadDown.fill(false);
  }

private:
  std::array<uint8_t, N> waiting{};
  std::array<bool, N> bReadDown{};
};
