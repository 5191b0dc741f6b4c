// The text converter's checks and encodings, on a tiny table and on the project's own sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "TextTableBuilder.h"

using langgen::LANGUAGE_MAX;
using langgen::TextTableBuilder;

namespace {

// Each line is an id, a tab and a key. The ids leave gaps: one that no key claims, such as 460, is
// not reported as missing and encodes to an empty string. The numbers in id() and the bare ids in
// the tests must agree with this list.
const char* const TINY_KEYS =
    "0\tNULL\n1\tLANGUAGENAME\n2\tLANGUAGECODEPAGE\n3\tTHOUSANDSEPARATOR\n4\tDECIMALSEPARATOR\n"
    "5\tPLACEHOLDER0\n6\tPLACEHOLDER1\n7\tPLACEHOLDER2\n8\tPLACEHOLDER3\n9\tDIK_NONE\n10\tDIK_UNKNOWN\n"
    "79\tDIK_NUMLOCK\n131\tDIK_UP\n133\tDIK_LEFT\n134\tDIK_RIGHT\n136\tDIK_DOWN\n"
    "448\tBACK\n449\tNEXT\n450\tCANCEL\n452\tHELP\n453\tQUIT\n465\tHELLO\n748\tMEDALWAVE90COINSHINT\n"
    "1133\tWAVEX\n";

// A sound tiny table: every language's fixed texts and a few words; overrides replace lines.
class TinyTable : public ::testing::Test {
protected:
  // Builds the texts from languageInfos(), so a changed name, separator or code page there carries
  // over to this table. A null info.name marks a language whose name is in its own script; it gets
  // two ideographs as its name and "?" as its unknown key. Escapes such as \x02 are written here
  // as a backslash, an x and two digits, and the builder turns them into one byte.
  std::map<std::string, std::string> textsOf(int language) {
    const langgen::LanguageInfo& info = langgen::languageInfos()[language];
    bool ownScript = info.name == nullptr;
    // Language 5 has a CANCEL without the leading symbol and spaces. Its two characters, U+53D6
    // and U+6D88, also enter that language's symbol table.
    std::string cancel = language == 5 ? "\xE5\x8F\x96\xE6\xB6\x88" : "\\x02  Cancel";
    // A thousands separator that is a bare space is written as \x20, like the placeholders,
    // because contentOf() already puts one space between key and text.
    return {
        {"NULL", ""}, {"LANGUAGENAME", ownScript ? "\xE6\x97\xA5\xE6\x9C\xAC" : info.name},
        {"LANGUAGECODEPAGE", info.codePage},
        {"THOUSANDSEPARATOR", std::string(info.thousands) == " " ? "\\x20" : info.thousands},
        {"DECIMALSEPARATOR", info.decimal}, {"PLACEHOLDER0", "\\x20"}, {"PLACEHOLDER1", "\\x20"},
        {"PLACEHOLDER2", "\\x20"}, {"PLACEHOLDER3", "\\x20"}, {"DIK_NONE", ""},
        {"DIK_UNKNOWN", ownScript ? "?" : info.unknownKey}, {"DIK_NUMLOCK", "NUMLOCK"},
        {"DIK_UP", "\\x05"}, {"DIK_LEFT", "\\x03"}, {"DIK_RIGHT", "\\x04"}, {"DIK_DOWN", "\\x06"},
        {"BACK", "\\x09  Back"}, {"NEXT", "Next  \\x0A"}, {"CANCEL", cancel}, {"HELP", "\\x0D  Help"},
        {"QUIT", "\\x02  Quit"}, {"HELLO", "Hello, %s!"},
        {"MEDALWAVE90COINSHINT", "Awarded for 90% coin collection"}, {"WAVEX", "Wave %d"},
    };
  }

  // Writes one language as a source file, in the map's alphabetical key order rather than by id.
  // Only keys from textsOf() are looked up in overrides, so an override for any other key has no
  // effect; such lines belong in extraLines.
  std::string contentOf(int language) {
    std::string content = "# tiny\n";
    for (auto& [key, text] : textsOf(language)) {
      // The marker drops the whole line. An override with an empty text is different: the key
      // stays, with nothing after it.
      auto override = overrides.find({language, key});
      if (override != overrides.end() && override->second == "<absent>") continue;
      // A text that is empty by default leaves the key alone on its line, while an override with
      // an empty text still writes the separating space.
      content += key + (text.empty() && override == overrides.end() ? "" : " ") +
                 (override != overrides.end() ? override->second : text) + "\n";
    }
    // Extra lines come last, so a key repeated there is the second occurrence. A language without
    // extra lines gets an empty string from operator[].
    return content + extraLines[language];
  }

  // The keys must be loaded first, since language lines are matched against them, and check()
  // needs every language in place. encode() is skipped once there is an error, so encodedText() is
  // worth reading only after a build without errors.
  TextTableBuilder& build() {
    builder.loadKeys(TINY_KEYS);
    for (int language = 0; language < LANGUAGE_MAX; ++language) builder.loadLanguage(language, contentOf(language));
    builder.check();
    if (builder.errors().empty()) builder.encode();
    return builder;
  }

  // Joins the errors so that comparing with "" prints all of them on failure, and one find()
  // searches them all.
  std::string allErrors() {
    std::string all;
    for (auto& error : builder.errors()) all += error + "\n";
    return all;
  }

  // Replacement texts by language and key, to be set before build().
  std::map<std::pair<int, std::string>, std::string> overrides;
  // Raw text appended to a language's source; each line must bring its own newline.
  std::map<int, std::string> extraLines;
  // Errors stay in the builder, so a test that builds several times assigns a new one before each
  // round.
  TextTableBuilder builder;
};

// Ids for the keys the tests name, which must match TINY_KEYS. A key not listed here makes at()
// throw.
int id(const char* key) {
  static const std::map<std::string, int> ids = {{"HELLO", 465}, {"WAVEX", 1133}, {"BACK", 448},
                                                 {"LANGUAGENAME", 1}, {"CANCEL", 450}};
  return ids.at(key);
}

}  // namespace

// A percent sign followed by a space is plain text here, although C's printf would read "% c" in
// "90% coin" or "% d" in "90 % des" as a conversion with the space flag. "%%" yields nothing
// either, and precision and length stay part of the conversion, as in "%.2lf".
TEST(TextTableBuilderTest, PrintfConversionsAreFoundInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> conversions;
  } cases[] = {
      {"Hello, %s!", {"%s"}},
      {"Warp 9.%d", {"%d"}},
      {"You need at least version %s of the game (you have %.2lf).", {"%s", "%.2lf"}},
      {"Average frames per second: %.1lf", {"%.1lf"}},
      {"(%s, %s, %s, %s)", {"%s", "%s", "%s", "%s"}},
      {"Awarded for 90% coin collection", {}},
      {"90 % des pi\xC3\xA8" "ces", {}},
      {"100%% sure", {}},
      {"%d %s", {"%d", "%s"}},
  };
  for (const Case& c : cases) EXPECT_EQ(langgen::printfConversions(c.text), c.conversions) << c.text;
}

TEST_F(TinyTable, SoundTableHasNoErrorsAndEncodesEveryLanguage) {
  overrides[{1, "HELLO"}] = "Bonjour, %s ! D\xC3\xA9j\xC3\xA0 l\xC3\xA0 ?";  // é, à
  overrides[{7, "HELLO"}] = "Cze\xC5\x9B\xC4\x87, %s! \xC5\x81\xC3\xB3\xC5\x82";  // ść Łół
  // NUMLOCK may contain the symbol byte 0x09, whereas "NUM LOCK" with a space is rejected in
  // FixedTextsOutOfPlaceAreReported.
  overrides[{2, "DIK_NUMLOCK"}] = "NUM\\x09\\x09";
  build();
  ASSERT_EQ(allErrors(), "");
  EXPECT_EQ(builder.encodedText(1, id("HELLO")), "Bonjour, %s ! D\xE9j\xE0 l\xE0 ?");
  // Windows-1250 turns U+015B into 9C and U+0107 into E6. The same E6 would be another letter in
  // Windows-1252, so the result depends on using the language's own code page.
  EXPECT_EQ(builder.encodedText(7, id("HELLO")), "Cze\x9C\xE6, %s! \xA3\xF3\xB3");
  // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
  // of "ais" is one.
  EXPECT_EQ(builder.encodedText(1, id("LANGUAGENAME")), "Fran\xE7" "ais");
  EXPECT_EQ(builder.encodedText(4, id("LANGUAGENAME")), "Espa\xF1ol");
  EXPECT_EQ(builder.encodedText(2, 79), "NUM\x09\x09");
  EXPECT_EQ(builder.encodedText(0, id("BACK")), "\x09  Back");
  // Id 5 is PLACEHOLDER0, whose escape \x20 survives as a real space instead of being trimmed to
  // nothing.
  EXPECT_EQ(builder.encodedText(0, 5), " ");
  EXPECT_EQ(builder.encodedText(0, 460), "");  // reserved id
}

TEST_F(TinyTable, EscapedLanguagesUseThreeByteSymbolsFrom256) {
  build();
  ASSERT_EQ(allErrors(), "");
  // "日本" has code points U+65E5 < U+672C; Japanese CANCEL adds U+53D6 and U+6D88.
  // Sorted: 53D6 (256), 65E5 (257), 672C (258), 6D88 (259).
  EXPECT_EQ(builder.encodedText(5, id("LANGUAGENAME")), "\x1F\x80\x81\x1F\x80\x82");
  // A symbol is 0x1F, 0x80 and then 0x80 plus its distance from 256. U+6D88 is symbol 259, a
  // distance of 3, so it ends in 0x83.
  EXPECT_EQ(builder.encodedText(5, id("CANCEL")), "\x1F\x80\x80\x1F\x80\x83");
  // Each language numbers its own characters. Without the two from CANCEL, U+65E5 is symbol 256
  // here, while it is 257 in language 5.
  EXPECT_EQ(builder.encodedText(6, id("LANGUAGENAME")), "\x1F\x80\x80\x1F\x80\x81");
  // ASCII remains one byte per character in the escaped languages too, which keeps the printf
  // conversions intact.
  EXPECT_EQ(builder.encodedText(5, id("WAVEX")), "Wave %d");
  EXPECT_NE(builder.generateSymbolTable(5).find("256\tU+53D6"), std::string::npos);
}

TEST_F(TinyTable, FormatMismatchIsReported) {
  struct Case {
    int language;
    const char* key;
    const char* text;
  } cases[] = {
      {1, "HELLO", "Bonjour, %d !"},       // other conversion
      {2, "WAVEX", "Welle"},               // conversion dropped
      {3, "HELLO", "Ciao %s, %s!"},        // one too many
      {7, "MEDALWAVE90COINSHINT", "%s"},   // a plain text gaining one
  };
  // Each round starts with a new builder and no overrides; otherwise errors of earlier cases would
  // add to the count below.
  for (const Case& c : cases) {
    overrides.clear();
    builder = TextTableBuilder();
    overrides[{c.language, c.key}] = c.text;
    build();
    // Exactly one error: a deviating language is reported once, and the languages that still agree
    // are not drawn in.
    ASSERT_EQ(builder.errors().size(), 1u) << c.text << "\n" << allErrors();
    EXPECT_NE(builder.errors()[0].find(c.key), std::string::npos) << allErrors();
    EXPECT_NE(builder.errors()[0].find("printf conversions"), std::string::npos) << allErrors();
  }
}

// Both orders hold one %s and one %.2lf, so comparing only the kinds or the number of conversions
// would not notice the swap.
TEST_F(TinyTable, SwappedConversionOrderIsReported) {
  extraLines[0] = "";
  overrides[{0, "HELLO"}] = "Version %s, you have %.2lf";
  // The other languages must change as well. With the default "Hello, %s!" they would have one
  // conversion against two and add errors of their own.
  for (int language = 1; language < LANGUAGE_MAX; ++language) overrides[{language, "HELLO"}] = "Version %s / %.2lf";
  overrides[{4, "HELLO"}] = "Tienes %.2lf, versi\xC3\xB3n %s";
  build();
  ASSERT_EQ(builder.errors().size(), 1u) << allErrors();
  EXPECT_NE(builder.errors()[0].find("es.txt: HELLO"), std::string::npos) << allErrors();
}

TEST_F(TinyTable, MissingTextIsReportedPerLanguageAndId) {
  overrides[{3, "HELLO"}] = "<absent>";
  overrides[{6, "WAVEX"}] = "<absent>";
  build();
  std::string errors = allErrors();
  // The absent HELLO has %s in the other languages, yet it counts once, as missing, and not again
  // as a conversion mismatch.
  EXPECT_EQ(builder.errors().size(), 2u) << errors;
  EXPECT_NE(errors.find("it.txt: HELLO: text 465 is missing"), std::string::npos) << errors;
  EXPECT_NE(errors.find("ko.txt: WAVEX: text 1133 is missing"), std::string::npos) << errors;
}

// The cases cover texts that must equal the language's fixed values, key hints that need their
// symbol and exactly two spaces on the proper side (NEXT has it at the end, the others at the
// start), and control characters inside ordinary texts. "\x0D Help" fails for a single missing
// space.
TEST_F(TinyTable, FixedTextsOutOfPlaceAreReported) {
  struct Case {
    int language;
    const char* key;
    const char* text;
  } cases[] = {
      {1, "THOUSANDSEPARATOR", ","},     {7, "LANGUAGECODEPAGE", ""},
      {0, "LANGUAGECODEPAGE", "1252"},   {2, "LANGUAGENAME", "German"},
      {5, "LANGUAGENAME", ""},           {0, "PLACEHOLDER2", ""},
      {3, "NULL", "x"},                  {4, "DIK_UNKNOWN", "UNKNOWN"},
      {0, "BACK", "Back"},               {1, "NEXT", "\\x0A  Suivant"},
      {6, "CANCEL", "Cancel"},           {0, "HELP", "\\x0D Help"},
      {2, "DIK_LEFT", "LINKS"},          {0, "DIK_NUMLOCK", "NUM LOCK"},
      {0, "WAVEX", "Wave\\x1E %d"},      {1, "HELLO", "Bonjour\\x0A%s"},
  };
  for (const Case& c : cases) {
    overrides.clear();
    builder = TextTableBuilder();
    overrides[{c.language, c.key}] = c.text;
    build();
    EXPECT_FALSE(builder.errors().empty()) << c.language << " " << c.key;
    EXPECT_NE(allErrors().find(c.key), std::string::npos) << allErrors();
  }
}

// The default table already holds language 5's CANCEL without a symbol, so a build without errors
// proves the exception. That it does not extend to language 6 is shown by the "Cancel" case in the
// test above.
TEST_F(TinyTable, JapaneseCancelHasNoSymbolButOthersMust) {
  build();
  EXPECT_EQ(allErrors(), "");
  EXPECT_EQ(builder.encodedText(6, id("CANCEL")), "\x02  Cancel");
}

TEST_F(TinyTable, CharacterOutsideTheCodePageIsReported) {
  // The %s stays in both replacements so that the conversions still match and the characters are
  // what is wrong.
  overrides[{1, "HELLO"}] = "Cze\xC5\x9B\xC4\x87 %s";  // ś and ć: not in Windows-1252
  overrides[{7, "HELLO"}] = "Espa\xC3\xB1" "a %s";      // ñ: not in Windows-1250
  build();
  std::string errors = allErrors();
  EXPECT_NE(errors.find("fr.txt: HELLO: character U+015B"), std::string::npos) << errors;
  EXPECT_NE(errors.find("pl.txt: HELLO: character U+00F1"), std::string::npos) << errors;
  EXPECT_NE(errors.find("CP1250"), std::string::npos) << errors;
}

TEST_F(TinyTable, BadSourceLinesAreReported) {
  // HELLO is already in the default table, so this line is its second occurrence in the file.
  extraLines[2] = "NOSUCHKEY text\nHELLO Hallo, %s!\n";
  // Keys are compared whole: starting with the known key WAVEX does not make WAVEX2 known.
  extraLines[4] = "WAVEX2 x\n";
  // The conversion is kept, so the unknown escape \q is the only thing wrong with this text.
  overrides[{3, "WAVEX"}] = "Ondata %d \\q";
  build();
  std::string errors = allErrors();
  EXPECT_NE(errors.find("de.txt:"), std::string::npos);
  EXPECT_NE(errors.find("unknown key \"NOSUCHKEY\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("key HELLO given twice"), std::string::npos) << errors;
  EXPECT_NE(errors.find("unknown key \"WAVEX2\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("bad escape in the text of WAVEX"), std::string::npos) << errors;
}

// Five of the seven lines are refused: a repeated id, a repeated name, a lower-case name, an id
// equal to STRING_MAX and a line without a tab. Only "0 NULL" and "1289 LASTID" are left, hence
// the key count of 2; it counts keys and is not the highest id.
TEST(TextTableBuilderTest, BadKeyListIsReported) {
  TextTableBuilder builder;
  builder.loadKeys("0\tNULL\n0\tOTHER\n1\tNULL\n2\tlower\n" + std::to_string(langgen::STRING_MAX) +
                   "\tTOOBIG\n3 NOTAB\n1289\tLASTID\n");
  EXPECT_EQ(builder.errors().size(), 5u);
  EXPECT_EQ(builder.keyCount(), 2) << "ids up to 1289 are taken";
}

TEST(TextTableBuilderTest, ProjectSourcesConvertWithoutErrors) {
  namespace fs = std::filesystem;
  fs::path data = fs::path(QZ5_SOURCE_DIR) / "data" / "language";
  // Binary mode hands the builder the exact bytes of the file.
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  };
  TextTableBuilder builder;
  builder.loadKeys(read(data / "keys.txt"));
  // Adding or removing a key in keys.txt means changing this number.
  EXPECT_EQ(builder.keyCount(), 1189);
  for (int language = 0; language < LANGUAGE_MAX; ++language)
    builder.loadLanguage(language, read(data / langgen::languageInfos()[language].file));
  builder.check();
  // Unlike build(), this encodes whatever check() found, and each error below becomes a test
  // failure of its own.
  builder.encode();
  for (auto& error : builder.errors()) ADD_FAILURE() << error;
}

TEST(TextTableBuilderTest, ToolFailsOnBrokenSources) {
  namespace fs = std::filesystem;
  fs::path source = fs::path(QZ5_SOURCE_DIR) / "data" / "language";
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path work = fs::temp_directory_path() / ("langgen_test_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "in");
  // The sources are copied so that the broken line never touches the project's own files.
  for (auto& entry : fs::directory_iterator(source)) fs::copy_file(entry.path(), work / "in" / entry.path().filename());
  {
    // The inner block closes the stream, which writes the line to disk before the tool reads it.
    std::ofstream append(work / "in" / "de.txt", std::ios::app);
    append << "NOSUCHKEY Hallo\n";
  }
  std::string command = std::string(QZ5_LANGGEN) + " " + (work / "in").string() + " " + (work / "out").string() +
                        " 2> " + (work / "err.txt").string();
  // The tool must signal failure by its exit status, so that a build step calling it stops.
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream err(work / "err.txt");
  std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("de.txt:"), std::string::npos) << message;
  EXPECT_NE(message.find("unknown key \"NOSUCHKEY\""), std::string::npos) << message;
  // Broken sources leave no generated table behind that could be taken for a good one.
  EXPECT_FALSE(fs::exists(work / "out" / "language" / "TextTable.cpp"));
  fs::remove_all(work);
}
