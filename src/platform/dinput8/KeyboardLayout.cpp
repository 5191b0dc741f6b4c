#include "platform/dinput8/KeyboardLayout.h"

#include <locale.h>
#include <wctype.h>

#include "platform/dinput8/TypedText.h"

namespace {

unsigned layoutChanges = 0;

// Upper case by Unicode's rules, whatever the process's locale (only ASCII without C.UTF-8).
char32_t upperCase(char32_t c) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  if (unicode) return char32_t(towupper_l(wint_t(c), unicode));
  return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

}  // namespace

std::string keyCapName(SDL_Scancode scancode, int codePage) {
  const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
  if (key <= SDLK_SPACE || key == SDLK_DELETE || (key & SDLK_SCANCODE_MASK)) return {};
  // For a key below the scancode mask SDL's name is the character itself in UTF-8.
  const int byte = TypedText::toCodePage(SDL_GetKeyName(SDL_Keycode(upperCase(char32_t(key)))), codePage);
  return byte > 0 ? std::string(1, char(byte)) : std::string();
}

void noteKeyboardLayoutChanged() { ++layoutChanges; }

unsigned keyboardLayoutChanges() { return layoutChanges; }
