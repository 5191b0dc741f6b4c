#include "platform/dinput8/TypedText.h"

#include <iconv.h>

#include <algorithm>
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
uint64_t pressCount = 0;
constexpr uint8_t kDikBackspace = 0x0E, kDikReturn = 0x1C, kDikKeypadEnter = 0x9C;
std::array<char, TypedText::QUEUE_SIZE> queued;
int queuedHead = 0, queuedCount = 0;

void queueCharacter(int character) {
  if (character <= TypedText::REFUSED || queuedCount == TypedText::QUEUE_SIZE) return;
  queued[size_t((queuedHead + queuedCount) % TypedText::QUEUE_SIZE)] = char(character);
  ++queuedCount;
}

// Length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte (refused alone).
size_t sequenceLength(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  return lead >= 0xC0 ? 2 : 1;
}

// An input method may commit several characters in one event: each is queued on its own.
void queueText(const std::string& utf8, int codePage) {
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = std::min(sequenceLength(uint8_t(utf8[at])), utf8.size() - at);
    queueCharacter(TypedText::toCodePage(utf8.substr(at, length), codePage));
    at += length;
  }
}
}  // namespace

void TypedText::setCodePage(int codePage) { currentCodePage = codePage == 1250 ? 1250 : 1252; }

int TypedText::codePage() { return currentCodePage; }

void TypedText::onKeyDown(uint8_t key) {
  lastKey = key;
  typed[key] = NO_TEXT;
  // The editing keys type no text but join the queue, so that they keep their place among
  // the letters and count every press (repeats included), however short.
  if (key == kDikBackspace) queueCharacter(8);
  if (key == kDikReturn || key == kDikKeypadEnter) queueCharacter(13);
}

void TypedText::onText(const char* utf8) {
  bTextSeen = true;
  if (!utf8) return;
  queueText(utf8, currentCodePage);
  if (lastKey < 0) return;  // text without a key (an input method): queued only
  typed[size_t(lastKey)] = int16_t(toCodePage(utf8, currentCodePage));
  lastKey = -1;  // one text per press
}

void TypedText::reset() {
  typed.fill(NO_TEXT);
  lastKey = -1;
  bTextSeen = false;
  queuedHead = queuedCount = 0;
}

int TypedText::takeQueued(char* out, int capacity) {
  const int taken = std::clamp(queuedCount, 0, std::max(capacity, 0));
  for (int i = 0; i < taken; ++i) out[i] = queued[size_t((queuedHead + i) % QUEUE_SIZE)];
  queuedHead = (queuedHead + taken) % QUEUE_SIZE;
  queuedCount -= taken;
  return taken;
}

int TypedText::character(uint8_t key) { return typed[key]; }

bool TypedText::deliversText() { return bTextSeen; }

void TypedText::onKeyPress() { ++pressCount; }

uint64_t TypedText::keyPresses() { return pressCount; }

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
