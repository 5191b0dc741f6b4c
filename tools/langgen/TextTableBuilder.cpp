#include "TextTableBuilder.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

namespace langgen {

namespace {

// Texts that hold font symbol bytes below 0x20, and where: {key, prefix, suffix}.
struct SymbolText {
  const char* key;
  const char* prefix;
  const char* suffix;
};
const SymbolText SYMBOL_TEXTS[] = {
    {"BACK", "\x09  ", ""},   {"NEXT", "", "  \x0A"}, {"CANCEL", "\x02  ", ""},
    {"HELP", "\x0D  ", ""},   {"QUIT", "\x02  ", ""}, {"DIK_LEFT", "\x03", ""},
    {"DIK_RIGHT", "\x04", ""}, {"DIK_UP", "\x05", ""}, {"DIK_DOWN", "\x06", ""},
};
const char* const WHOLE_SYMBOL_KEYS[] = {"DIK_LEFT", "DIK_RIGHT", "DIK_UP", "DIK_DOWN"};

// English key caps that are not the key name without its "DIK_" prefix.
const std::map<std::string, std::string> ENGLISH_KEY_EXCEPTIONS = {
    {"DIK_NONE", ""},        {"DIK_ESCAPE", "ESC"},         {"DIK_BACK", "BACKSPACE"},
    {"DIK_RETURN", "ENTER"}, {"DIK_LMENU", "LALT"},         {"DIK_RMENU", "RALT"},
    {"DIK_OEM_102", "OEM 102"}, {"DIK_ABNT_C1", "ABNT C1"}, {"DIK_ABNT_C2", "ABNT C2"},
    {"DIK_LEFT", "\x03"},    {"DIK_RIGHT", "\x04"},         {"DIK_UP", "\x05"},
    {"DIK_DOWN", "\x06"},
};

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return "\"" + out + "\"";
}

std::string appendUtf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// A C++ string literal for raw bytes (octal escapes keep following digits apart).
std::string cppLiteral(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One character through iconv; false when the code page has no byte for it.
bool convertChar(iconv_t cd, const std::string& utf8, std::string& out) {
  char in[8];
  std::copy(utf8.begin(), utf8.end(), in);
  char result[8];
  char* inPtr = in;
  size_t inLeft = utf8.size();
  char* outPtr = result;
  size_t outLeft = sizeof result;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return false;
  out.append(result, outPtr);
  return true;
}

// The code points of the bytes 0x80..0xFF in a code page; 0 where it has no character.
std::vector<uint32_t> upperHalf(const char* charset) {
  std::vector<uint32_t> codePoints(128, 0);
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return codePoints;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char result[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(result);
    size_t inLeft = 1, outLeft = sizeof result;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
      codePoints[byte - 0x80] = result[0] | result[1] << 8 | result[2] << 16 | uint32_t(result[3]) << 24;
  }
  iconv_close(cd);
  return codePoints;
}

}  // namespace

const std::array<LanguageInfo, LANGUAGE_MAX>& languageInfos() {
  static const std::array<LanguageInfo, LANGUAGE_MAX> infos = {{
      {"en.txt", "English", "", ",", ".", "UNKNOWN"},
      {"fr.txt", "Fran\xC3\xA7" "ais", "", " ", ",", "INCONNUE"},
      {"de.txt", "Deutsch", "", " ", ",", "UNBEKANNT"},
      {"it.txt", "Italiano", "", ".", ",", "SCONOSCIUTO"},
      {"es.txt", "Espa\xC3\xB1ol", "", ".", ",", "DESCONOCIDO"},
      {"ja.txt", nullptr, "Japanese", ",", ".", nullptr},
      {"ko.txt", nullptr, "Korean", ",", ".", nullptr},
      {"pl.txt", "Polski", "1250", " ", ",", "NIEZNANY"},
  }};
  return infos;
}

std::vector<std::string> printfConversions(const std::string& text) {
  static const std::regex conversion(R"(%%|%[-+#0]*[0-9]*(\.[0-9]+)?(hh|h|ll|l|L|z)?[diouxXeEfgGcsp])");
  std::vector<std::string> result;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
    if (it->str() != "%%") result.push_back(it->str());
  }
  return result;
}

bool decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints) {
  codePoints.clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return false;
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) return false;
      unsigned char cc = text[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    codePoints.push_back(cp);
    i += extra + 1;
  }
  return true;
}

void TextTableBuilder::fail(const std::string& message) { errorList.push_back(message); }

std::string TextTableBuilder::where(int language, int id) const {
  std::string text = std::string(languageInfos()[language].file) + ": ";
  if (keys[id].empty()) {
    text += '#';
    text += std::to_string(id);
  } else {
    text += keys[id];
  }
  return text;
}

int TextTableBuilder::keyCount() const { return static_cast<int>(idOfKey.size()); }

void TextTableBuilder::loadKeys(const std::string& content) {
  std::istringstream in(content);
  std::string line;
  static const std::regex keyLine(R"(([0-9]+)\t([A-Z0-9_]{1,31}))");
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    int id = -1;
    if (std::regex_match(line, m, keyLine)) id = std::stoi(m[1]);
    if (id < 0 || id >= STRING_MAX) {
      fail("keys.txt:" + std::to_string(lineNumber) + ": expected \"<id 0.." + std::to_string(STRING_MAX - 1) +
           "><TAB><KEY>\"");
    } else if (!keys[id].empty() || idOfKey.count(m[2])) {
      fail("keys.txt:" + std::to_string(lineNumber) + ": id or key defined twice: " + line);
    } else {
      keys[id] = m[2];
      idOfKey[m[2]] = id;
    }
  }
}

bool TextTableBuilder::unescape(const std::string& raw, std::string& text) const {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
    } else if (i + 1 < raw.size() && raw[i + 1] == '\\') {
      text += '\\';
      ++i;
    } else if (i + 3 < raw.size() && raw[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
      int value = std::stoi(raw.substr(i + 2, 2), nullptr, 16);
      if (value == 0 || value >= 0x80) return false;
      text += static_cast<char>(value);
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

bool TextTableBuilder::parseLine(int language, int lineNumber, const std::string& line) {
  std::string at = std::string(languageInfos()[language].file) + ":" + std::to_string(lineNumber) + ": ";
  size_t space = line.find(' ');
  std::string key = line.substr(0, space);
  auto found = idOfKey.find(key);
  if (found == idOfKey.end()) {
    fail(at + "unknown key \"" + key + "\"");
    return false;
  }
  auto& slot = texts[language][found->second];
  if (slot) {
    fail(at + "key " + key + " given twice");
    return false;
  }
  std::string text;
  if (!unescape(space == std::string::npos ? "" : line.substr(space + 1), text)) {
    fail(at + "bad escape in the text of " + key + " (use \\\\ or \\xHH with HH 01..7F)");
    return false;
  }
  slot = text;
  return true;
}

void TextTableBuilder::loadLanguage(int language, const std::string& content) {
  std::istringstream in(content);
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    parseLine(language, lineNumber, line);
  }
  for (int id = 0; id < STRING_MAX; ++id) {
    if (keys[id].empty()) texts[language][id] = std::string();  // reserved ids: the empty text
  }
}

void TextTableBuilder::check() {
  for (int language = 0; language < LANGUAGE_MAX; ++language) checkComplete(language);
  if (!errorList.empty()) return;
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    checkFormats(language);
    checkFixedTexts(language);
    checkSymbolBytes(language);
  }
  checkEnglishKeyNames();
}

void TextTableBuilder::checkComplete(int language) {
  for (int id = 0; id < STRING_MAX; ++id) {
    if (!texts[language][id]) fail(where(language, id) + ": text " + std::to_string(id) + " is missing");
  }
}

void TextTableBuilder::checkFormats(int language) {
  for (int id = 0; id < STRING_MAX; ++id) {
    auto english = printfConversions(*texts[0][id]);
    auto own = printfConversions(*texts[language][id]);
    if (english == own) continue;
    std::string list;
    for (auto& c : own) list += " " + c;
    std::string expected;
    for (auto& c : english) expected += " " + c;
    fail(where(language, id) + ": printf conversions [" + list + " ] differ from English [" + expected + " ]");
  }
}

void TextTableBuilder::expectText(int language, const char* key, const std::string& expected) {
  const std::string& actual = *texts[language][idOfKey.at(key)];
  if (actual != expected)
    fail(where(language, idOfKey.at(key)) + ": must be " + printable(expected) + ", is " + printable(actual));
}

void TextTableBuilder::checkFixedTexts(int language) {
  const LanguageInfo& info = languageInfos()[language];
  expectText(language, "NULL", "");
  expectText(language, "DIK_NONE", "");
  for (const char* key : {"PLACEHOLDER0", "PLACEHOLDER1", "PLACEHOLDER2", "PLACEHOLDER3"}) expectText(language, key, " ");
  expectText(language, "LANGUAGECODEPAGE", info.codePage);
  expectText(language, "THOUSANDSEPARATOR", info.thousands);
  expectText(language, "DECIMALSEPARATOR", info.decimal);
  if (info.name) expectText(language, "LANGUAGENAME", info.name);
  if (info.unknownKey) expectText(language, "DIK_UNKNOWN", info.unknownKey);
  for (const char* key : {"LANGUAGENAME", "DIK_UNKNOWN"}) {
    if (texts[language][idOfKey.at(key)]->empty()) fail(where(language, idOfKey.at(key)) + ": must not be empty");
  }
  for (const SymbolText& symbol : SYMBOL_TEXTS) {
    bool japaneseCancel = language == 5 && std::string(symbol.key) == "CANCEL";
    const std::string& text = *texts[language][idOfKey.at(symbol.key)];
    std::string prefix = japaneseCancel ? "" : symbol.prefix;
    if (!startsWith(text, prefix) || !endsWith(text, symbol.suffix) ||
        text.size() < prefix.size() + std::string(symbol.suffix).size())
      fail(where(language, idOfKey.at(symbol.key)) + ": must be " + printable(prefix) + " ... " +
           printable(symbol.suffix) + ", is " + printable(text));
  }
  for (const char* key : WHOLE_SYMBOL_KEYS) {
    for (const SymbolText& symbol : SYMBOL_TEXTS) {
      if (std::string(symbol.key) == key) expectText(language, key, symbol.prefix);
    }
  }
}

void TextTableBuilder::checkSymbolBytes(int language) {
  for (int id = 0; id < STRING_MAX; ++id) {
    std::string allowed;
    for (const SymbolText& symbol : SYMBOL_TEXTS) {
      if (keys[id] == symbol.key) allowed = std::string(symbol.prefix) + symbol.suffix;
    }
    if (keys[id] == "DIK_NUMLOCK") allowed.assign(1, '\x09');
    for (unsigned char c : *texts[language][id]) {
      if (c < 0x20 && allowed.find(static_cast<char>(c)) == std::string::npos) {
        fail(where(language, id) + ": control byte " + printable(std::string(1, static_cast<char>(c))) +
             " is not allowed here");
        break;
      }
    }
  }
}

void TextTableBuilder::checkEnglishKeyNames() {
  for (int id = 0; id < STRING_MAX; ++id) {
    if (!startsWith(keys[id], "DIK_") || keys[id] == "DIK_UNKNOWN") continue;
    auto exception = ENGLISH_KEY_EXCEPTIONS.find(keys[id]);
    expectText(0, keys[id].c_str(), exception != ENGLISH_KEY_EXCEPTIONS.end() ? exception->second : keys[id].substr(4));
  }
}

bool TextTableBuilder::isEscapedLanguage(int language) const {
  std::string codePage = languageInfos()[language].codePage;
  return codePage == "Japanese" || codePage == "Korean";
}

void TextTableBuilder::encode() {
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    std::string codePage = languageInfos()[language].codePage;
    if (isEscapedLanguage(language))
      encodeEscaped(language);
    else
      encodeCodePage(language, codePage == "1250" ? "CP1250" : "CP1252");
  }
}

void TextTableBuilder::encodeCodePage(int language, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fail(std::string("iconv has no ") + charset);
    return;
  }
  std::vector<uint32_t> codePoints;
  for (int id = 0; id < STRING_MAX; ++id) {
    const std::string& text = *texts[language][id];
    if (!decodeUtf8(text, codePoints)) {
      fail(where(language, id) + ": not valid UTF-8");
      continue;
    }
    std::string out;
    for (uint32_t cp : codePoints) {
      if (!convertChar(cd, appendUtf8(cp), out)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", cp);
        fail(where(language, id) + ": character " + buf + " (" + appendUtf8(cp) + ") has no byte in " + charset);
      }
    }
    encoded[language][id] = out;
  }
  iconv_close(cd);
  characters[language] = upperHalf(charset);
}

void TextTableBuilder::encodeEscaped(int language) {
  std::set<uint32_t> used;
  std::array<std::vector<uint32_t>, STRING_MAX> decoded;
  for (int id = 0; id < STRING_MAX; ++id) {
    if (!decodeUtf8(*texts[language][id], decoded[id])) fail(where(language, id) + ": not valid UTF-8");
    for (uint32_t cp : decoded[id]) {
      if (cp >= 0x80) used.insert(cp);
    }
  }
  symbols[language].assign(used.begin(), used.end());
  characters[language] = symbols[language];
  if (static_cast<int>(used.size()) > LAST_ESCAPE_SYMBOL - FIRST_ESCAPE_SYMBOL + 1) {
    fail(std::string(languageInfos()[language].file) + ": " + std::to_string(used.size()) +
         " distinct characters, more than the 768 escape symbols 256..1023");
    return;
  }
  for (int id = 0; id < STRING_MAX; ++id) {
    std::string out;
    for (uint32_t cp : decoded[id]) {
      if (cp < 0x80) {
        out += static_cast<char>(cp);
        continue;
      }
      int value = static_cast<int>(std::lower_bound(symbols[language].begin(), symbols[language].end(), cp) -
                                   symbols[language].begin());
      out += '\x1F';
      out += static_cast<char>(0x80 | (value >> 7));
      out += static_cast<char>(0x80 | (value & 0x7F));
    }
    encoded[language][id] = out;
  }
}

std::string TextTableBuilder::generateHeader() const {
  std::ostringstream out;
  out << "#pragma once\n// Generated by langgen from data/language/keys.txt: do not edit.\n"
      << "// Text ids: the key constants of the text table (TextId::WAVEX ...).\n"
      << "// The key \"NULL\" (id 0) is TextId::NULL_TEXT, as NULL is taken by the C library.\n\n"
      << "namespace TextId {\nenum : int {\n";
  for (int id = 0; id < STRING_MAX; ++id) {
    if (!keys[id].empty()) out << "  " << (keys[id] == "NULL" ? "NULL_TEXT" : keys[id]) << " = " << id << ",\n";
  }
  out << "};\n}  // namespace TextId\n\n"
      << "struct TextKeyEntry {\n  const char* key;\n  int id;\n};\n\n"
      << "enum { TEXT_KEY_COUNT = " << keyCount() << ", TEXT_LANGUAGES = " << LANGUAGE_MAX
      << ", TEXT_IDS = " << STRING_MAX << " };\n"
      << "// Every key with its id, in ascending id order.\n"
      << "extern const TextKeyEntry textKeyTable[TEXT_KEY_COUNT];\n"
      << "// The encoded texts of every language and id.\n"
      << "extern const char* const textTable[TEXT_LANGUAGES][TEXT_IDS];\n\n"
      << "// Per language, the code point of each non-ASCII code of its texts: with escapes, of escape\n"
      << "// value i (symbol 256 + i); else of byte 0x80 + i (0 where the code page has no character).\n"
      << "struct TextCharacterSet {\n  bool bEscaped;\n  int count;\n  const char32_t* codePoints;\n};\n"
      << "extern const TextCharacterSet textCharacterSets[TEXT_LANGUAGES];\n";
  return out.str();
}

std::string TextTableBuilder::generateTable() const {
  std::ostringstream out;
  out << "// Generated by langgen from data/language/*.txt: do not edit.\n"
      << "#include \"language/TextKeys.h\"\n\n"
      << "const TextKeyEntry textKeyTable[TEXT_KEY_COUNT] = {\n";
  for (int id = 0; id < STRING_MAX; ++id) {
    if (!keys[id].empty()) out << "  {\"" << keys[id] << "\", " << id << "},\n";
  }
  out << "};\n\nconst char* const textTable[TEXT_LANGUAGES][TEXT_IDS] = {\n";
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    out << "  {  // " << languageInfos()[language].file << "\n";
    for (int id = 0; id < STRING_MAX; ++id) out << "    " << cppLiteral(encoded[language][id]) << ",\n";
    out << "  },\n";
  }
  out << "};\n";
  for (int language = 0; language < LANGUAGE_MAX; ++language) {
    out << "\nstatic const char32_t textCharacters" << language << "[] = {";
    for (size_t i = 0; i < characters[language].size(); ++i)
      out << (i % 12 == 0 ? "\n   " : "") << " 0x" << std::hex << characters[language][i] << std::dec << ",";
    out << (characters[language].empty() ? "0};\n" : "\n};\n");
  }
  out << "\nconst TextCharacterSet textCharacterSets[TEXT_LANGUAGES] = {\n";
  for (int language = 0; language < LANGUAGE_MAX; ++language)
    out << "  {" << (isEscapedLanguage(language) ? "true" : "false") << ", " << characters[language].size()
        << ", textCharacters" << language << "},\n";
  out << "};\n";
  return out.str();
}

std::string TextTableBuilder::generateSymbolTable(int language) const {
  std::ostringstream out;
  out << "# Escape symbols of " << languageInfos()[language].file << ": symbol, code point, character\n";
  for (size_t i = 0; i < symbols[language].size(); ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", symbols[language][i]);
    out << FIRST_ESCAPE_SYMBOL + i << "\t" << buf << "\t" << appendUtf8(symbols[language][i]) << "\n";
  }
  return out.str();
}

}  // namespace langgen
