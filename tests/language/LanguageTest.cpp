// The built-in text table: construction, lookup, current language and key names.
#include "language/Language.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "language/TextKeys.h"

namespace {

// Checks the built-in text table through direct reads of its rows, lookups by key and id,
// conversion to UTF-8 and the messages of its fatal errors. A new table is built for each test, so
// a language chosen in one cannot leak into the next. It is built before SetUp turns on throwing,
// so a fatal error can be caught as FatalError only from the test's own steps onwards. Tests
// either name the language in the call or choose a current one first and use the shorter lookups.
class LanguageTest : public ::testing::Test {
protected:
  void SetUp() override { ErrorManager::setThrowForTests(true); }
  void TearDown() override { ErrorManager::setThrowForTests(false); }

  // Takes a plain function pointer, so the lambdas passed in capture nothing and get the fixture's
  // table as their argument. An empty result means that nothing fatal happened; exceptions of
  // other types pass through and fail the test.
  std::string fatalMessage(void (*action)(Language&)) {
    try {
      action(language);
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }

  Language language;
};

// Symbols of a text: plain bytes count one, an escape 0x1F b1 b2 counts one.
int countSymbols(const char* text, bool* wellFormed) {
  int count = 0;
  *wellFormed = true;
  // The bytes are read as unsigned, or those from 0x80 up could compare as negative. The loop's
  // step counts one symbol per round, also after a continue, while the body moves the pointer by
  // one or three bytes.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++count) {
    if (*p != 0x1F) {
      ++p;
      continue;
    }
    // The two bytes give seven bits each, and the symbol is that number plus 256, at most 1023:
    // 0x85 0xFF gives 640 + 127 + 256 = 1023 and passes, 0x86 0x80 gives 1024 and fails. A text
    // that ends inside an escape fails on its zero byte, before anything behind the end is read.
    if (p[1] < 0x80 || p[2] < 0x80 || ((p[1] & 0x7F) << 7 | (p[2] & 0x7F)) + 256 > 1023) {
      *wellFormed = false;
      return count;
    }
    p += 3;
  }
  return count;
}

}  // namespace

TEST_F(LanguageTest, ConstructionLeavesNoLanguageAndEveryKey) {
  EXPECT_EQ(language.currentLanguage, -1);
  // Fewer keys than ids: the ids have gaps, so the highest ones checked below lie above the number
  // of keys.
  EXPECT_EQ(language.keyToId.size(), 1189u);
  EXPECT_EQ(language.keyToId.at("NULL"), 0);
  EXPECT_EQ(language.keyToId.at("QUITDISCONNECTED"), 627);
  EXPECT_EQ(language.keyToId.at("TIPZIDIB2"), 1249);
  EXPECT_EQ(language.keyToId.at("FILESSETASIDE"), 1260);
  EXPECT_EQ(language.keyToId.at("FILESSETASIDETEXT"), 1261);
  EXPECT_EQ(language.keyToId.at("RECORDINGDAMAGED"), 1278);
  EXPECT_EQ(language.findKey("COUNTRYZW"), 439);
  EXPECT_EQ(language.findKey("NOSUCHKEY"), -1);
  EXPECT_EQ(TextId::QUITDISCONNECTED, 627);
  EXPECT_EQ(TextId::NULL_TEXT, 0);
  // Ids that belong to no key must still hold an empty text, not null, in every language, so that
  // reading them by number works.
  for (int reserved : {460, 580, 581, 1035, 1128, 1250, 1251, 1252, 1259}) {
    for (auto& [key, id] : language.keyToId) EXPECT_NE(id, reserved) << key;
    for (int l = 0; l < Language::LANGUAGE_MAX; ++l) EXPECT_STREQ(language.get(l, reserved), "") << l << " " << reserved;
  }
  // The table reaches the ids other keys are added at.
  EXPECT_GE(int(Language::STRING_MAX), 1290);
}

TEST_F(LanguageTest, EveryIdHasATextInEveryLanguage) {
  for (int l = 0; l < Language::LANGUAGE_MAX; ++l) {
    // Reads the rows directly and stops at the first null, since other tests hand these pointers
    // to strlen and strchr, which need a real string.
    for (int id = 0; id < Language::STRING_MAX; ++id) ASSERT_NE(language.texts[l][id], nullptr) << l << " " << id;
  }
}

TEST_F(LanguageTest, FixedTextsSitWhereTheyBelong) {
  // The columns of these four tables follow the language numbers. A null name means that the text
  // isn't fixed here, only that it must not be empty. The French literal is split because the "a"
  // after \xE7 would otherwise be read as another hex digit.
  const char* names[] = {"English", "Fran\xE7" "ais", "Deutsch", "Italiano", "Espa\xF1ol", nullptr, nullptr, "Polski"};
  const char* codePages[] = {"", "", "", "", "", "Japanese", "Korean", "1250"};
  const char* thousands[] = {",", " ", " ", ".", ".", ",", ",", " "};
  const char* decimals[] = {".", ",", ",", ",", ",", ".", ".", ","};
  for (int l = 0; l < Language::LANGUAGE_MAX; ++l) {
    SCOPED_TRACE(l);
    if (names[l]) {
      EXPECT_STREQ(language.get(l, TextId::LANGUAGENAME), names[l]);
    }
    EXPECT_STRNE(language.get(l, TextId::LANGUAGENAME), "");
    EXPECT_STREQ(language.get(l, TextId::LANGUAGECODEPAGE), codePages[l]);
    EXPECT_STREQ(language.get(l, TextId::THOUSANDSEPARATOR), thousands[l]);
    EXPECT_STREQ(language.get(l, TextId::DECIMALSEPARATOR), decimals[l]);
    EXPECT_STREQ(language.get(l, TextId::NULL_TEXT), "");
    EXPECT_STREQ(language.get(l, TextId::DIK_NONE), "");
    for (int id = TextId::PLACEHOLDER0; id <= TextId::PLACEHOLDER3; ++id) EXPECT_STREQ(language.get(l, id), " ");
    EXPECT_STREQ(language.get(l, TextId::DIK_LEFT), "\x03");
    EXPECT_STREQ(language.get(l, TextId::DIK_RIGHT), "\x04");
    EXPECT_STREQ(language.get(l, TextId::DIK_UP), "\x05");
    EXPECT_STREQ(language.get(l, TextId::DIK_DOWN), "\x06");
    // Three bytes are compared: the font symbol and the two spaces after it. The words that follow
    // differ by language.
    EXPECT_EQ(std::strncmp(language.get(l, TextId::BACK), "\x09  ", 3), 0);
    EXPECT_EQ(std::strncmp(language.get(l, TextId::HELP), "\x0D  ", 3), 0);
    EXPECT_EQ(std::strncmp(language.get(l, TextId::QUIT), "\x02  ", 3), 0);
    if (l != Language::JAPANESE) {
      EXPECT_EQ(std::strncmp(language.get(l, TextId::CANCEL), "\x02  ", 3), 0);
    }
    // Here the symbol stands at the end, behind the spaces. A text shorter than three bytes makes
    // substr throw, which fails the test as well.
    std::string next = language.get(l, TextId::NEXT);
    EXPECT_EQ(next.substr(next.size() - 3), "  \x0A");
  }
  EXPECT_STREQ(language.get(Language::GERMAN, TextId::DIK_NUMLOCK), "NUM\x09\x09");
}

TEST_F(LanguageTest, EnglishTextsTheGameReliesOn) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {TextId::DIK_UNKNOWN, "UNKNOWN"}, {TextId::DIK_ESCAPE, "ESC"}, {TextId::DIK_F1, "F1"},
      {TextId::DIK_JOYBUTTON3, "JOYBUTTON3"}, {TextId::DIK_OEM_102, "OEM 102"},
      {TextId::HELLO, "Hello, %s!"}, {TextId::QUITDISCONNECTED, "Disconnected from server."},
      {TextId::ERRORMINVERSIONCLIENT, "You need at least version %s of the game (you have %.2lf)."},
      {TextId::NETGAMESUNAVAILABLE, "Internet games are not available.|Please run the Network Wizard|for a status update."},
      {TextId::MEDALWAVE90COINSHINT, "Awarded for 90% coin collection in a single wave"},
      {TextId::GAMEOVER, "Game Over!"}, {TextId::BACK, "\x09  Back"}, {TextId::NEXT, "Next  \x0A"},
      {TextId::WEAPONNAME0, "Ion Blaster"}, {TextId::BONUSNAME11, "Career medals awarded"},
      {TextId::PLANETNAME5, "Comet Chase"}, {TextId::CUTSCENEINTRO3X3, "The Zidi-Star\x99!"},
  };
  for (const Case& c : cases) EXPECT_STREQ(language.get(Language::ENGLISH, c.id), c.text) << c.id;
}

// A translated text that still equals a worded English one is an untranslated left-over, unless it
// is a country or a credited person's name, or a word the language really shares (listed with the
// languages that share it: F French, D German, I Italian, E Spanish, P Polish).
TEST_F(LanguageTest, TranslationsAreNotEnglishLeftOvers) {
  // An entry permits a match with English but doesn't demand one. DIK_STOP with "FIP" may equal
  // the English text in French, Italian and Polish, yet still fails in German or Spanish.
  const std::map<std::string, std::string> shared = {
      {"DIK_KANA", "FDIEP"}, {"DIK_KANJI", "FDIEP"}, {"DIK_CONVERT", "FDIEP"}, {"DIK_NOCONVERT", "FDIEP"},
      {"DIK_ABNT_C1", "FDIEP"}, {"DIK_ABNT_C2", "FDIEP"}, {"DIK_APOSTROPHE", "F"}, {"DIK_STOP", "FIP"},
      {"DIK_PAUSE", "FD"}, {"DIK_MINUS", "DP"}, {"DIK_BACKSLASH", "D"}, {"DIK_BACK", "IP"},
      {"DIK_HOME", "IP"}, {"DIK_INSERT", "EP"}, {"DIK_RETURN", "P"}, {"DIK_DELETE", "P"},
      {"OPTIONS", "F"}, {"OPTIONSDOTS", "F"}, {"DOCUMENTATION", "F"}, {"SCORE", "F"},
      {"CONTROLSALTFIRE", "FI"}, {"CONTROLSEMERGENCYCOMBO", "FIEP"}, {"ENUMSENSITIVITY0", "FD"},
      {"ENUMSENSITIVITY4", "FD"}, {"ENUMNETCONNECTIONTYPE1", "DIP"}, {"ENUMNETCONNECTIONTYPE2", "E"},
      {"ENUMDIFFICULTY1", "D"}, {"VSYNC", "D"}, {"GLORBIX", "FDIEP"}, {"TAMUVARCAPS", "FDIEP"},
      {"PING", "FDIEP"}, {"PLANETNAME0", "F"}, {"PLANETNAME9", "FD"}, {"PLANETNAME11", "D"},
      {"CUTSCENEFOODDETOUR10", "FDIEP"}, {"CUTSCENENAP1", "FDIEP"}, {"CUTSCENENAP4", "DP"},
      {"BUBBLEDIDOZIDS", "D"}, {"WAVEWARP", "DP"}, {"WAVEPLANET0", "D"}, {"WAVEPLANET1", "F"},
      {"WAVEPLANET2", "FD"}, {"WAVEPLANET3", "DP"}, {"WAVEPLANET4", "FD"}, {"WAVEPLANET5", "FDP"},
      {"WAVEPLANET7", "DE"},
  };
  const std::pair<int, char> translated[] = {{Language::FRENCH, 'F'}, {Language::GERMAN, 'D'},
                                             {Language::ITALIAN, 'I'}, {Language::SPANISH, 'E'},
                                             {Language::POLISH, 'P'}};
  // A text counts as worded once it has four ASCII letters in a row: "Wave 3" does, while "F13"
  // and "NUM" do not and are never compared. The bytes are unsigned because isalpha is undefined
  // for negative values.
  auto worded = [](const std::string& text) {
    int run = 0;
    for (unsigned char c : text) {
      run = std::isalpha(c) && c < 0x80 ? run + 1 : 0;
      if (run == 4) return true;
    }
    return false;
  };
  // A credited name is CREDITS, at least one digit, then B. The search starts at 7, the length of
  // "CREDITS": CREDITS12B finds its B at 9 and counts, whereas CREDITSB finds it at 7, with no
  // digit between, and does not.
  auto isName = [](const std::string& key) {
    if (key.rfind("COUNTRY", 0) == 0) return true;
    const size_t b = key.find_first_not_of("0123456789", 7);
    return key.rfind("CREDITS", 0) == 0 && b != 7 && b != std::string::npos && key[b] == 'B';
  };
  for (const auto& [key, id] : language.keyToId) {
    const std::string english = language.get(Language::ENGLISH, id);
    if (!worded(english) || isName(key)) continue;
    for (const auto& [l, letter] : translated) {
      if (english != language.get(l, id)) continue;
      auto it = shared.find(key);
      EXPECT_TRUE(it != shared.end() && it->second.find(letter) != std::string::npos)
          << key << " is still English in language " << l << ": " << english;
    }
  }
}

// Callers add an index to a family's first id, so a family's ids must stay contiguous and in
// order. COUNTRYZW is 439 and stands 240 after COUNTRYNONE, which puts the start at 199; a key
// inserted in between would shift every later name.
TEST_F(LanguageTest, FamiliesAndFormatsReadAsFirstIdPlusIndex) {
  language.setCurrentLanguage(Language::ENGLISH);
  EXPECT_STREQ(language.get(TextId::COUNTRYNONE + 240), language.get(TextId::COUNTRYZW));
  EXPECT_STREQ(language.get(TextId::COUNTRYNONE + 240), "Zimbabwe");
  EXPECT_STREQ(language.get(TextId::WEAPONNAME0 + 6), "Utensil Poker");
  EXPECT_EQ(stringFormat(language.get(TextId::WAVEX), 3), "Wave 3");
  // The argument fills only the digit after the point, so 5 reads as 9.5.
  EXPECT_EQ(stringFormat(language.get(TextId::WAVEWARP), 5), "Warp 9.5");
}

TEST_F(LanguageTest, CodePageEncodingsOfAccentedLetters) {
  // Windows-1252: French ç (0xE7) and é (0xE9); Windows-1250: Polish ł (0xB3).
  EXPECT_STREQ(language.get(Language::FRENCH, TextId::COUNTRYSN), "S\xE9n\xE9gal");
  EXPECT_STREQ(language.get(Language::GERMAN, TextId::COUNTRYAT), "\xD6sterreich");
  EXPECT_STREQ(language.get(Language::POLISH, TextId::COUNTRYIT), "W\xB3ochy");
  for (int l = 0; l < Language::LANGUAGE_MAX; ++l) {
    // Only these two languages use 0x1F escapes. The others hold one byte per character, so a 0x1F
    // there would be a stray escape.
    if (l == Language::JAPANESE || l == Language::KOREAN) continue;
    for (int id = 0; id < Language::STRING_MAX; ++id) EXPECT_EQ(std::strchr(language.get(l, id), 0x1F), nullptr);
  }
}

TEST_F(LanguageTest, JapaneseAndKoreanEscapesAreWellFormed) {
  for (int l : {Language::JAPANESE, Language::KOREAN}) {
    int escapedTexts = 0;
    for (int id = 0; id < Language::STRING_MAX; ++id) {
      bool wellFormed = false;
      int symbols = countSymbols(language.get(l, id), &wellFormed);
      ASSERT_TRUE(wellFormed) << l << " " << id;
      // An escape takes three bytes but counts as one symbol, so a count below the byte length
      // proves that the text has one. Without the check after the loop, a table with no escapes at
      // all would pass.
      if (symbols < static_cast<int>(std::strlen(language.get(l, id)))) ++escapedTexts;
    }
    EXPECT_GT(escapedTexts, 0) << l;
  }
  bool wellFormed = false;
  // The literal is split before B, which is a hex digit and would join \x81. The escapes stand for
  // symbols 257 and 1023, the latter being the highest allowed.
  EXPECT_EQ(countSymbols("A\x1F\x80\x81" "B\x1F\x85\xFF", &wellFormed), 4);  // 2 plain + 2 escapes
  EXPECT_TRUE(wellFormed);
}

// Every text of every language comes back in UTF-8 as its source file has it, but for the font's
// symbol bytes (below 0x20), which mean nothing to the desktop.
TEST_F(LanguageTest, EveryTextReadsBackInUtf8AsItsSourceHasIt) {
  // In the order of the language numbers, as the index picks both the file and the row compared
  // with it.
  const char* const files[Language::LANGUAGE_MAX] = {"en", "fr", "de", "it", "es", "ja", "ko", "pl"};
  for (int l = 0; l < Language::LANGUAGE_MAX; ++l) {
    std::ifstream in(std::filesystem::path(QZ5_SOURCE_DIR) / "data" / "language" / (std::string(files[l]) + ".txt"));
    ASSERT_TRUE(in) << files[l];
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
      // A line is a key, one space and the text. Without a space the whole line is the key and the
      // text is empty. Blank lines, comments and keys the table doesn't know are skipped.
      const size_t space = line.find(' ');
      const int id = language.findKey(line.substr(0, space));
      if (line.empty() || line[0] == '#' || id < 0) continue;
      std::string expected;
      const std::string raw = space == std::string::npos ? "" : line.substr(space + 1);
      for (size_t i = 0; i < raw.size(); ++i) {
        // The doubled backslash is tried first, so that one followed by x41 gives a backslash and
        // the plain characters x41, not a byte.
        if (raw.compare(i, 2, "\\\\") == 0) {
          expected += '\\';
          ++i;
        } else if (raw.compare(i, 2, "\\x") == 0) {
          const char byte = char(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
          if (byte >= 0x20) expected += byte;  // else a symbol byte
          // With the loop's own step this passes the four characters of the escape. A source text
          // \x09 followed by two spaces and Back is thus expected as just the spaces and Back.
          i += 3;
        } else {
          expected += raw[i];
        }
      }
      EXPECT_EQ(Language::utf8(l, language.get(l, id)), expected) << files[l] << " " << line;
      ++compared;
    }
    // Keeps the test from passing on a file that is empty or whose keys are not recognised.
    EXPECT_GT(compared, 1000) << files[l];
  }
  EXPECT_EQ(Language::utf8(Language::JAPANESE, "A\x1F\x80"), "A") << "a cut escape ends the text";
  EXPECT_EQ(Language::utf8(Language::GERMAN, "\x81"), "") << "a byte the code page lacks";
}

TEST_F(LanguageTest, CurrentLanguageSelectsTheRow) {
  language.setCurrentLanguage(Language::ENGLISH);
  EXPECT_STREQ(language.get(TextId::LANGUAGENAME), "English");
  language.setCurrentLanguage(Language::POLISH);
  EXPECT_EQ(language.currentLanguage, 7);
  EXPECT_STREQ(language.get(TextId::LANGUAGECODEPAGE), "1250");
  EXPECT_STREQ(language.getChecked(TextId::LANGUAGENAME), "Polski");
  // One below the first id and one past the last: the checked read answers both with an empty text
  // even though a language is chosen.
  EXPECT_STREQ(language.getChecked(-1), "");
  EXPECT_STREQ(language.getChecked(Language::STRING_MAX), "");
}

// The messages quote the failed condition as text, so each bound is recognised by its own
// statement. The values are the nearest ones outside the range, as the languages run from 0 to 7.
TEST_F(LanguageTest, LanguageOutsideTheTableIsFatal) {
  std::string low = fatalMessage([](Language& l) { l.setCurrentLanguage(-1); });
  EXPECT_NE(low.find("Assertion failed."), std::string::npos) << low;
  EXPECT_NE(low.find("Statement: currentLanguage>=0"), std::string::npos) << low;
  EXPECT_NE(low.find("Language::setCurrentLanguage"), std::string::npos) << low;
  std::string high = fatalMessage([](Language& l) { l.setCurrentLanguage(8); });
  EXPECT_NE(high.find("Statement: currentLanguage<LANGUAGE_MAX"), std::string::npos) << high;
}

TEST_F(LanguageTest, LookupBeforeAnyLanguageIsRefusedByTheCheckedRead) {
  // No language is chosen yet, so the current one is still -1 and must not be used as a row
  // number.
  EXPECT_STREQ(language.getChecked(TextId::HELLO), "");
}

TEST_F(LanguageTest, MissingTextReportsLowestLanguageThenLowestId) {
  // A copy of the good table's pointers, so that the gaps made below are the only ones. The rows
  // lie one after another in a single block, as the constructor's row pointer expects.
  auto source = std::make_unique<const char* [][Language::STRING_MAX]>(Language::LANGUAGE_MAX);
  for (int l = 0; l < Language::LANGUAGE_MAX; ++l) {
    for (int id = 0; id < Language::STRING_MAX; ++id) source[l][id] = language.texts[l][id];
  }
  // The gaps tell the search orders apart: going by language first finds text 5 of language 3,
  // while going by id first would find text 1 of language 6. Text 9 is set before 5 and must not
  // be reported.
  source[3][9] = nullptr;
  source[3][5] = nullptr;
  source[6][1] = nullptr;
  std::string message;
  try {
    // The constructor is expected to throw here. If it does not, the message stays empty and the
    // first two checks fail.
    Language broken(reinterpret_cast<const Language::TextRow*>(source.get()));
  } catch (const FatalError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("String 5 is missing from language 3."), std::string::npos) << message;
  EXPECT_NE(message.find("Function: Language::Language()"), std::string::npos) << message;
  EXPECT_EQ(message.find("String 9"), std::string::npos) << message;
}

TEST_F(LanguageTest, KeyNamesFollowTheLanguage) {
  // The caller provides the room: one name for each key code, with the code as the index. The
  // language is passed in, so none has to be current.
  std::vector<std::string> names(Language::KEY_NAME_COUNT);
  language.fillKeyNames(Language::ENGLISH, names.data());
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "ESC");
  EXPECT_EQ(names[28], "ENTER");
  EXPECT_EQ(names[57], "SPACE");
  EXPECT_EQ(names[84], "UNKNOWN-84");
  EXPECT_EQ(names[86], "OEM 102");
  EXPECT_EQ(names[100], "F13");
  EXPECT_EQ(names[200], "\x05");
  EXPECT_EQ(names[237], "MEDIASELECT");
  EXPECT_EQ(names[256], "JOYUP");
  EXPECT_EQ(names[259], "JOYRIGHT");
  EXPECT_EQ(names[260], "UNKNOWN-260");
  // The 32 joystick buttons fill 272 to 303 without a gap, and the mouse names start right behind
  // them at 304.
  EXPECT_EQ(names[272], "JOYBUTTON0");
  EXPECT_EQ(names[303], "JOYBUTTON31");
  EXPECT_EQ(names[304], "MOUSEUP");
  EXPECT_EQ(names[311], "MOUSEBUTTON3");
  // Fills the same array again, so the English names must be overwritten, including those built
  // from the stem and the code, while code 0 stays empty.
  language.fillKeyNames(Language::FRENCH, names.data());
  EXPECT_EQ(names[84], "INCONNUE-84");
  EXPECT_EQ(names[0], "");
}
