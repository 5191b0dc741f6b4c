#pragma once
// The game's text table: every user-visible text in eight languages, addressed by text id.
// Ids and their key constants (TextId::WAVEX ...) come from the generated "language/TextKeys.h".
#include <string>
#include <unordered_map>

class Language {
public:
  enum { LANGUAGE_MAX = 8, STRING_MAX = 1310 };
  enum { ENGLISH, FRENCH, GERMAN, ITALIAN, SPANISH, JAPANESE, KOREAN, POLISH };
  // Number of input key codes that carry a display name (see fillKeyNames).
  enum { KEY_NAME_COUNT = 312 };

  using TextRow = const char* const[STRING_MAX];

  // Fills the table of all eight languages from the built-in texts and the key map;
  // a missing text is fatal: "String %d is missing from language %d.".
  Language();
  // Same construction from another source table (rows may hold null entries); for tests.
  explicit Language(const TextRow* source);
  ~Language() = default;
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

  // Selects the row every later lookup reads and rebuilds the input key names (the keyboard keys
  // then named as the active layout prints them, QovInput::nameKeysByLayout).
  void setCurrentLanguage(int language);

  // The text of an id in the current language (plain double index, no checks).
  const char* get(int id) const { return texts[currentLanguage][id]; }
  // The text of an id in a given language (plain double index, no checks).
  const char* get(int language, int id) const { return texts[language][id]; }
  // Checked lookups for ids or indices that come from peers or files: "" when out of range.
  const char* getChecked(int id) const;
  // A text of a language's table in UTF-8, for the desktop: the font's symbol bytes below 0x20
  // are left out, as is a code the language's table has no character for.
  static std::string utf8(int language, const std::string& text);
  // The id of a key name, or -1 when no such key exists.
  int findKey(const std::string& key) const;

  // Key display names of a language for input codes 0..311: "%s-%d" with DIK_UNKNOWN by default,
  // code 0 empty, named codes their DIK_ texts.
  void fillKeyNames(int language, std::string* keyNames) const;

  const char* texts[LANGUAGE_MAX][STRING_MAX];
  std::unordered_map<std::string, int> keyToId;
  int currentLanguage;

private:
  void build(const TextRow* source);
};
