#include "language/Language.h"

#include <cstdint>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "input/QovInput.h"
#include "language/TextKeys.h"

static_assert(int(TEXT_LANGUAGES) == int(Language::LANGUAGE_MAX) && int(TEXT_IDS) == int(Language::STRING_MAX),
              "generated text table does not match Language");

namespace {

// Input codes of the key texts DIK_ESCAPE..DIK_MEDIASELECT (text ids 11..154): DirectInput scan codes.
constexpr uint8_t KEYBOARD_CODES[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30,
    0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50,
    0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x64, 0x65, 0x66, 0x70, 0x73, 0x79, 0x7B, 0x7D, 0x7E, 0x8D,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x99, 0x9C, 0x9D, 0xA0, 0xA1, 0xA2, 0xA4, 0xAE,
    0xB0, 0xB2, 0xB3, 0xB5, 0xB7, 0xB8, 0xC5, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2,
    0xD3, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE3, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
};
static_assert(sizeof KEYBOARD_CODES == TextId::DIK_MEDIASELECT - TextId::DIK_ESCAPE + 1);

// Runs of key texts that name consecutive input codes beyond the keyboard.
struct KeyRun {
  int firstId, lastId, firstCode;
};
constexpr KeyRun OTHER_KEY_RUNS[] = {
    {TextId::DIK_JOYUP, TextId::DIK_JOYRIGHT, 256},
    {TextId::DIK_JOYBUTTON0, TextId::DIK_JOYBUTTON31, 272},
    {TextId::DIK_MOUSEUP, TextId::DIK_MOUSEBUTTON3, 304},
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code point of the code starting at text[i], i moved past it; 0 for none.
char32_t codePointAt(const TextCharacterSet& set, const std::string& text, size_t& i) {
  const auto byte = uint8_t(text[i++]);
  if (set.bEscaped && byte == 0x1F) {
    if (i + 2 > text.size()) {
      i = text.size();  // an escape cut short ends the text
      return 0;
    }
    const int index = (uint8_t(text[i]) & 0x7F) << 7 | (uint8_t(text[i + 1]) & 0x7F);
    i += 2;
    return index < set.count ? set.codePoints[index] : 0;
  }
  if (byte < 0x80) return byte >= 0x20 ? byte : 0;
  return !set.bEscaped && byte - 0x80 < set.count ? set.codePoints[byte - 0x80] : 0;
}

}  // namespace

Language::Language() { build(textTable); }

Language::Language(const TextRow* source) { build(source); }

void Language::build(const TextRow* source) {
  currentLanguage = -1;
  for (auto& row : texts) {
    for (auto& text : row) text = nullptr;
  }
  for (const TextKeyEntry& entry : textKeyTable) keyToId[entry.key] = entry.id;
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    for (int id = 0; id < STRING_MAX; ++id) texts[language][id] = source[language][id];
  }
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    for (int id = 0; id < STRING_MAX; ++id) {
      if (texts[language][id] == nullptr)
        ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d",
                            stringFormat("String %d is missing from language %d.", id, language).c_str(),
                            "Language::Language", extractFileName(__FILE__).c_str(), __LINE__);
    }
  }
}

void Language::setCurrentLanguage(int language) {
  currentLanguage = language;
  QOV_ASSERT(currentLanguage>=0);
  QOV_ASSERT(currentLanguage<LANGUAGE_MAX);
  if (qov && qov->input) {
    fillKeyNames(currentLanguage, qov->input->keyNames);
    qov->input->nameKeysByLayout();
  }
}

const char* Language::getChecked(int id) const {
  if (currentLanguage < 0 || currentLanguage >= LANGUAGE_MAX || id < 0 || id >= STRING_MAX) return "";
  return texts[currentLanguage][id];
}

std::string Language::utf8(int language, const std::string& text) {
  std::string out;
  if (language < 0 || language >= LANGUAGE_MAX) return out;
  for (size_t i = 0; i < text.size();)
    if (const char32_t c = codePointAt(textCharacterSets[language], text, i)) appendUtf8(out, c);
  return out;
}

int Language::findKey(const std::string& key) const {
  auto found = keyToId.find(key);
  return found == keyToId.end() ? -1 : found->second;
}

void Language::fillKeyNames(int language, std::string* keyNames) const {
  const char* const* row = texts[language];
  for (int code = 0; code < KEY_NAME_COUNT; ++code)
    keyNames[code] = stringFormat("%s-%d", row[TextId::DIK_UNKNOWN], code);
  keyNames[0] = "";
  for (int id = TextId::DIK_ESCAPE; id <= TextId::DIK_MEDIASELECT; ++id)
    keyNames[KEYBOARD_CODES[id - TextId::DIK_ESCAPE]] = row[id];
  for (const KeyRun& run : OTHER_KEY_RUNS) {
    for (int id = run.firstId; id <= run.lastId; ++id) keyNames[run.firstCode + id - run.firstId] = row[id];
  }
}
