#include "input/LayoutKeyNames.h"

#include "platform/dinput8/WinUserInput.h"

namespace {
// The typing keys of the main block, from the digit row to the slash: the keys whose US cap may
// name another key's character (the keypad's * and - name keypad keys, not printed characters).
constexpr int kFirstTypingKey = 0x02, kLastTypingKey = 0x35;
}  // namespace

uint8_t LayoutKeyNames::usCap(int k) {
  if (k <= 0 || k >= KEYBOARD_KEYS) return 0;
  return uint8_t(MapVirtualKeyA(MapVirtualKeyA(UINT(k), MAPVK_VSC_TO_VK), MAPVK_VK_TO_CHAR));
}

std::string LayoutKeyNames::name(int k, uint8_t cap, const std::string* languageNames, bool bDrawable) {
  if (k <= 0 || k >= KEYBOARD_KEYS) return std::string();
  if (cap == 0 || cap == usCap(k)) return languageNames[k];
  for (int other = kFirstTypingKey; other <= kLastTypingKey; ++other)
    if (usCap(other) == cap) return languageNames[other];
  return bDrawable ? std::string(1, char(cap)) : languageNames[k];
}
