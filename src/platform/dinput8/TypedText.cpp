#include "platform/dinput8/TypedText.h"

#include <iconv.h>

#include <array>
#include <string>

namespace {
int currentCodePage = 1252;
std::array<int16_t, 256> typed = [] {
  std::array<int16_t, 256> table;
  table.fill(TypedText::NO_TEXT);
  return table;
}();
int lastKey = -1;
bool bTextSeen = false;
}  // namespace

void TypedText::setCodePage(int codePage) { currentCodePage = codePage == 1250 ? 1250 : 1252; }

int TypedText::codePage() { return currentCodePage; }

void TypedText::onKeyDown(uint8_t key) {
  lastKey = key;
  typed[key] = NO_TEXT;
}

void TypedText::onText(const char* utf8) {
  bTextSeen = true;
  if (lastKey < 0 || !utf8) return;  // text without a key (an input method): nowhere to put it
  typed[size_t(lastKey)] = int16_t(toCodePage(utf8, currentCodePage));
  lastKey = -1;  // one text per press
}

void TypedText::reset() {
  typed.fill(NO_TEXT);
  lastKey = -1;
  bTextSeen = false;
}

int TypedText::character(uint8_t key) { return typed[key]; }

bool TypedText::deliversText() { return bTextSeen; }

int TypedText::toCodePage(const std::string& utf8, int codePage) {
  iconv_t converter = iconv_open(codePage == 1250 ? "CP1250" : "CP1252", "UTF-8");
  if (converter == iconv_t(-1)) return REFUSED;
  std::string input = utf8;
  char out[8] = {};
  char* in = input.data();
  char* to = out;
  size_t inLeft = input.size(), outLeft = sizeof(out);
  const size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  const size_t written = sizeof(out) - outLeft;
  if (result == size_t(-1) || inLeft != 0 || written != 1) return REFUSED;
  const auto byte = uint8_t(out[0]);
  return byte >= 0x20 && byte != 0x7F ? int(byte) : int(REFUSED);  // control characters are keys, not text
}
