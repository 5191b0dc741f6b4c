#pragma once
// What reads of a device's state show of N buttons whose presses and releases arrive as events
// between the reads: every press is read as down at least once. A press released before the next
// read is read as down on that read (and up on the one after); a release followed by a new press
// before the next read is read as up first and as down on the read after, so that the second
// press is a press too. Buttons held over reads read as down, as before.
#include <array>
#include <cstddef>

template <size_t N>
class PressLatch {
public:
  // A button went down (auto-repeats are not presses).
  void press(size_t button) { bPressed[button] = true; }
  // A button went up.
  void release(size_t button) {
    if (bReadDown[button]) bReleasedSinceRead[button] = true;
  }
  // One read of a button that is `bHeld` now: whether the read shows it down.
  bool read(size_t button, bool bHeld) {
    if (bReadDown[button] && bPressed[button] && bReleasedSinceRead[button]) {
      bReleasedSinceRead[button] = false;
      bReadDown[button] = false;
      return false;  // the press waits for the next read
    }
    bReadDown[button] = bHeld || bPressed[button];
    bPressed[button] = bReleasedSinceRead[button] = false;
    return bReadDown[button];
  }
  // Forgets every press and release (the device starts afresh).
  void clear() {
    bPressed.fill(false);
    bReleasedSinceRead.fill(false);
    bReadDown.fill(false);
  }

private:
  std::array<bool, N> bPressed{};
  std::array<bool, N> bReleasedSinceRead{};
  std::array<bool, N> bReadDown{};
};
