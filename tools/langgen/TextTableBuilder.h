#pragma once
// Reads the game's text sources and turns them into the constant text table of the program.
//
// Sources (UTF-8, in data/language/):
//   keys.txt       one line per keyed text id: "<id><TAB><KEY>"; ids not listed are reserved
//                  (keyless) and receive the empty text in every language.
//   <code>.txt     one file per language, in language order en fr de it es ja ko pl.
//
// Language file lines:
//   # comment        ignored, as are blank lines
//   KEY text         the key, one space, then the text up to the end of the line (taken as is,
//                    no trimming); "KEY" alone is the empty text
//   Escapes in the text: "\\" a backslash, "\xHH" the byte HH below 0x80 (font symbol bytes
//   such as \x09, or \x20 for a text that is a single space).
//   "|" separates the lines of a multi-line text.
//
// Output encodings (with, per language, the code points of its non-ASCII codes, so the program
// can give a text to the desktop in UTF-8): Windows-1252 for the languages with an empty code-page text, Windows-1250
// for "1250", and for "Japanese" / "Korean" printable ASCII plus 3-byte escapes 0x1F b1 b2 for
// every other character, where symbol = ((b1 & 0x7F) << 7 | (b2 & 0x7F)) + 256 numbers the
// language's distinct non-ASCII characters in ascending code-point order (symbols 256..1023).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace langgen {

constexpr int LANGUAGE_MAX = 8;
constexpr int STRING_MAX = 1310;
constexpr int FIRST_ESCAPE_SYMBOL = 256;
constexpr int LAST_ESCAPE_SYMBOL = 1023;

struct LanguageInfo {
  const char* file;          // source file name
  const char* name;          // LANGUAGENAME in UTF-8 (null: own script, any non-empty text)
  const char* codePage;      // LANGUAGECODEPAGE
  const char* thousands;     // THOUSANDSEPARATOR
  const char* decimal;       // DECIMALSEPARATOR
  const char* unknownKey;    // DIK_UNKNOWN (null: own script)
};

const std::array<LanguageInfo, LANGUAGE_MAX>& languageInfos();

// The printf conversions of a text, in order ("%s", "%d", "%.1lf" ...); "%%" is not one.
std::vector<std::string> printfConversions(const std::string& text);

// Decodes UTF-8 into code points; false on malformed input.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints);

class TextTableBuilder {
public:
  // Each load/check call appends its complaints to errors(); the table is good when none.
  void loadKeys(const std::string& content);
  void loadLanguage(int language, const std::string& content);
  void check();
  // Encodes every text into its code page (call after check()).
  void encode();

  const std::vector<std::string>& errors() const { return errorList; }
  const std::string& keyOf(int id) const { return keys[id]; }
  const std::string& encodedText(int language, int id) const { return encoded[language][id]; }
  int keyCount() const;

  std::string generateHeader() const;
  std::string generateTable() const;
  // "symbol<TAB>U+XXXX<TAB>character" per escape symbol of an escaped language (for the fonts).
  std::string generateSymbolTable(int language) const;

private:
  void fail(const std::string& message);
  std::string where(int language, int id) const;
  bool parseLine(int language, int lineNumber, const std::string& line);
  bool unescape(const std::string& raw, std::string& text) const;
  void checkComplete(int language);
  void checkFormats(int language);
  void checkFixedTexts(int language);
  void checkSymbolBytes(int language);
  void checkEnglishKeyNames();
  void expectText(int language, const char* key, const std::string& expected);
  bool isEscapedLanguage(int language) const;
  void encodeCodePage(int language, const char* charset);
  void encodeEscaped(int language);

  std::array<std::string, STRING_MAX> keys;
  std::map<std::string, int> idOfKey;
  std::array<std::array<std::optional<std::string>, STRING_MAX>, LANGUAGE_MAX> texts;
  std::array<std::array<std::string, STRING_MAX>, LANGUAGE_MAX> encoded;
  std::array<std::vector<uint32_t>, LANGUAGE_MAX> symbols;  // escape symbols, from 256
  // Code point of each non-ASCII code: bytes 0x80..0xFF, or the escape symbols.
  std::array<std::vector<uint32_t>, LANGUAGE_MAX> characters;
  std::vector<std::string> errorList;
};

}  // namespace langgen
