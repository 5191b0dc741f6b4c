/*
 * Checks a configuration store of named sections holding text entries, which can be parsed from
 * memory, loaded from a file and saved again. Typed getters and setters convert from and to the
 * stored text, and toText writes everything out in the order it was added. Tests of the syntax go
 * through parsed, which needs no file; those that touch the disk start a TestEngine first. Looking
 * up a key adds its section, so even a question can change what is written.
 */
#include "engine/MemoryIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/FileManager.h"
#include "support/TestEngine.h"

namespace {

// The empty name makes the constructor load nothing, so the result holds just what the text gave.
MemoryIniFile parsed(const std::string& text) {
  MemoryIniFile ini("");
  ini.parse(text.data(), text.size());
  return ini;
}

}  // namespace

TEST(MemoryIniFileTest, EntriesKeepTheirBlanks) {
  MemoryIniFile ini = parsed("[Qov]\r\ndebugLevel=3\r\na = b\r\n");
  ASSERT_EQ(ini.sections.count("Qov"), 1u);
  const MemoryIniFile::Section& qovSection = ini.sections.at("Qov");
  EXPECT_EQ(qovSection.size(), 2u);
  EXPECT_EQ(qovSection.at("debugLevel"), "3");
  // Blanks beside the equals sign belong to the key and the value, so looking up "a" without its
  // blank would fail.
  EXPECT_EQ(qovSection.at("a "), " b");
}

TEST(MemoryIniFileTest, LineShapes) {
  // Each line shows one shape. Blanks at both ends of a line are trimmed, the first equals sign
  // splits it, and a lone "[" or a word without an equals sign leaves the current section open.
  MemoryIniFile ini = parsed(
      "top=level\n"
      "[S]\n"
      "x=\n"
      "=y\n"
      "k=v=w\n"
      "k=second\n"
      "  \t padded=1 \t\r\n"
      "\n"
      "   \r\n"
      ";comment\n"
      "# also = a comment\n"
      "inside=comment\n"
      "[S]\n"
      "again=yes\n"
      "Z\n"
      "[\n"
      "last=no final LF");
  EXPECT_EQ(ini.sections.at("").at("top"), "level");
  const MemoryIniFile::Section& s = ini.sections.at("S");
  EXPECT_EQ(s.at("x"), "");
  // An empty key is stored like any other.
  EXPECT_EQ(s.at(""), "y");
  EXPECT_EQ(s.at("k"), "v=w");  // the first value of a repeated key stays
  EXPECT_EQ(s.at("padded"), "1");
  EXPECT_EQ(s.at("again"), "yes");  // a repeated header continues its section
  EXPECT_EQ(s.at("inside"), "comment");  // comment lines are skipped
  EXPECT_EQ(s.count("# also "), 0u);
  EXPECT_EQ(s.at("last"), "no final LF");  // lines that are neither header nor entry are ignored
  // The unnamed section and S: neither the repeated header nor the lone "[" adds another.
  EXPECT_EQ(ini.sections.size(), 2u);
}

// Keys before the first header make the unnamed section; a file without such keys gets none, so a
// file the game wrote reads back and writes out the same, with no empty "[]" header.
TEST(MemoryIniFileTest, UnnamedSectionOnlyForKeysBeforeTheFirstHeader) {
  const std::string written = "[Qov]\r\ndefaultLanguage=2\r\n\r\n[B]\r\nj=2\r\n\r\n";
  const MemoryIniFile ini = parsed(written);
  EXPECT_EQ(ini.sections.count(""), 0u);
  EXPECT_EQ(ini.toText(), written);
  EXPECT_EQ(parsed("; comment\r\n\r\n[Qov]\r\n").sections.count(""), 0u);
  EXPECT_EQ(parsed("early=1\r\n[Qov]\r\n").sections.at("").at("early"), "1");
}

// Old Mac editors end lines with a lone CR; a file edited by hand may mix all three.
TEST(MemoryIniFileTest, EveryLineEndReadsTheSame) {
  // The LF form is the reference; the other forms must give equal sections and equal text.
  const MemoryIniFile lf = parsed("[Qov]\ndefaultLanguage=2\nk=a b\n\n[B]\nj=2\n");
  ASSERT_EQ(lf.sections.at("Qov").at("defaultLanguage"), "2");
  // The last text mixes the endings and leaves its final line open. Blank lines are skipped, so it
  // makes no difference whether "\n\r" counts as one line end or two.
  for (const char* text : {"[Qov]\r\ndefaultLanguage=2\r\nk=a b\r\n\r\n[B]\r\nj=2\r\n",
                           "[Qov]\rdefaultLanguage=2\rk=a b\r\r[B]\rj=2\r",
                           "[Qov]\rdefaultLanguage=2\nk=a b\r\n\r\r\n[B]\n\rj=2"}) {
    const MemoryIniFile other = parsed(text);
    EXPECT_EQ(other.sections, lf.sections) << other.toText();
    EXPECT_EQ(other.toText(), lf.toText());
  }
}

TEST(MemoryIniFileTest, TypedGetters) {
  MemoryIniFile ini = parsed(
      "[T]\nint=12abc\nbad=abc\nneg=-40\ndouble=2.5e1\nY=Yes\ny=yes\none=1\nempty=\nYup=Yup\n");
  // Numbers are read as far as they go: "12abc" gives 12, and "abc", with no digit at its start,
  // gives 0 and no error.
  EXPECT_EQ(ini.getInt("T", "int"), 12);
  EXPECT_EQ(ini.getInt("T", "bad"), 0);
  EXPECT_EQ(ini.getInt("T", "neg"), -40);
  EXPECT_DOUBLE_EQ(ini.getDouble("T", "double"), 25.0);
  EXPECT_DOUBLE_EQ(ini.getDouble("T", "bad"), 0.0);
  // Yes and Yup count as true, while yes, 1 and the empty value do not; what the true ones share
  // is the capital Y at the start.
  EXPECT_TRUE(ini.getBool("T", "Y"));
  EXPECT_TRUE(ini.getBool("T", "Yup"));
  EXPECT_FALSE(ini.getBool("T", "y"));
  EXPECT_FALSE(ini.getBool("T", "one"));
  EXPECT_FALSE(ini.getBool("T", "empty"));
}

TEST(MemoryIniFileTest, TypedSetters) {
  MemoryIniFile ini("");
  ini.setDouble("S", "half", 0.5);
  ini.setInt("S", "int", -5);
  ini.setBool("S", "on", true);
  ini.setBool("S", "off", false);
  ini.setString("S", "text", "first");
  // Setting a key again replaces its value, unlike parsing, where the first value of a repeated
  // key stays.
  ini.setString("S", "text", "replaced");
  const MemoryIniFile::Section& s = ini.sections.at("S");
  // Doubles are stored as text with eight decimals, so finer digits do not survive.
  EXPECT_EQ(s.at("half"), "0.50000000");
  EXPECT_DOUBLE_EQ(ini.getDouble("S", "half"), 0.5);
  EXPECT_EQ(s.at("int"), "-5");
  EXPECT_EQ(s.at("on"), "Yes");
  EXPECT_EQ(s.at("off"), "No");
  EXPECT_TRUE(ini.getBool("S", "on"));
  EXPECT_FALSE(ini.getBool("S", "off"));
  EXPECT_EQ(ini.getString("S", "text"), "replaced");
}

TEST(MemoryIniFileTest, AskingCreatesAnEmptySection) {
  MemoryIniFile ini("");
  // The question itself adds the section, which toText then writes as a header and a blank line.
  EXPECT_FALSE(ini.hasKey("Fresh", "key"));
  EXPECT_EQ(ini.toText(), "[Fresh]\r\n\r\n");
  ini.setString("Fresh", "key", "value");
  EXPECT_TRUE(ini.hasKey("Fresh", "key"));
  EXPECT_FALSE(ini.hasKey("Fresh", "Key"));  // keys are case-sensitive
  EXPECT_EQ(ini.toText(), "[Fresh]\r\nkey=value\r\n\r\n");
}

TEST(MemoryIniFileTest, MissingKeyIsFatal) {
  TestEngine test;
  MemoryIniFile ini("");
  try {
    // getInt fetches its text through getString, which is why the message names that function.
    ini.getInt("Qov", "absent");
    FAIL() << "no FatalError";
  } catch (const FatalError& error) {
    std::string message = error.what();
    // Calling rfind with position 0 compares just the beginning, so the line number that follows
    // is free to change.
    EXPECT_EQ(message.rfind("Error: Key 'absent' could not be found in section 'Qov'.\n"
                            " Function: MemoryIniFile::getString()\n File: MemoryIniFile.cpp\n Line: ",
                            0),
              0u)
        << message;
  }
}

TEST(MemoryIniFileTest, SaveAndLoadRoundTrip) {
  TestEngine test;
  MemoryIniFile ini("settings.cfg");
  EXPECT_TRUE(ini.sections.empty());
  ini.setString("Qov", "warning", "Do NOT modify this file unless you are explicitly instructed to do so!");
  ini.setDouble("QovGraphics", "gamma", 1.25);
  ini.setBool("QovAudio", "music", true);
  // The blanks and the second equals sign must survive: "early=a = b" is split at its first equals
  // sign.
  ini.setString("", "early", "a = b");
  // Called for its side effect: it adds the section Empty, to show that a section without keys is
  // saved and loaded too.
  ini.hasKey("Empty", "nothing");
  ASSERT_TRUE(ini.save());
  // Saving goes through a temporary file, which must be gone afterwards.
  EXPECT_FALSE(std::filesystem::exists("settings.cfg.tmp"));
  std::string text = readWholeFile("settings.cfg");
  EXPECT_NE(text.find("[QovAudio]\r\nmusic=Yes\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Empty]\r\n\r\n"), std::string::npos) << text;

  MemoryIniFile loaded("settings.cfg");
  EXPECT_EQ(loaded.sections, ini.sections);
  EXPECT_DOUBLE_EQ(loaded.getDouble("QovGraphics", "gamma"), 1.25);

  // Saving again replaces the file; a backslash name means the same file.
  loaded.setInt("Qov", "debugLevel", 2);
  loaded.fileName = ".\\settings.cfg";
  ASSERT_TRUE(loaded.save());
  EXPECT_EQ(MemoryIniFile("settings.cfg").getInt("Qov", "debugLevel"), 2);
}

TEST(MemoryIniFileTest, FailedSaveKeepsTheOldFile) {
  TestEngine test;
  { std::ofstream("kept.cfg", std::ios::binary) << "[A]\r\nk=old\r\n"; }
  std::filesystem::create_directory("kept.cfg.tmp");  // the temporary name is taken
  // With a folder in the way the temporary file cannot be written, so the save gives up before it
  // touches the old file and logs a warning.
  MemoryIniFile ini("kept.cfg");
  ini.setString("A", "k", "new");
  EXPECT_FALSE(ini.save());
  EXPECT_EQ(readWholeFile("kept.cfg"), "[A]\r\nk=old\r\n");
  EXPECT_NE(test.logText().find("WARNING: "), std::string::npos);

  // A missing folder makes the save fail; it is not created on the way.
  MemoryIniFile nowhere("missing/folder/x.cfg");
  nowhere.setInt("A", "k", 1);
  EXPECT_FALSE(nowhere.save());
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST(MemoryIniFileTest, MissingFileIsEmpty) {
  TestEngine test;
  // A missing file is no error: the object starts empty and keeps the name, under which a later
  // save can create the file.
  MemoryIniFile ini("no-such-file.cfg");
  EXPECT_TRUE(ini.sections.empty());
  EXPECT_EQ(ini.fileName, "no-such-file.cfg");
}

TEST(MemoryIniFileTest, HostileFilesNeverCrash) {
  TestEngine test;
  std::string hostile(3 << 20, 'k');  // one 3 MB line
  hostile += "=v\n[";
  // The length is given because the text begins with a NUL, where a plain C string would end.
  hostile += std::string("\0\xFF\x80=\r\n]\n\r\r=", 12);
  { std::ofstream("hostile.cfg", std::ios::binary) << hostile; }
  MemoryIniFile ini("hostile.cfg");
  EXPECT_EQ(ini.sections.at("").at(std::string(3 << 20, 'k')), "v");

  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 generator(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string noise(static_cast<size_t>(byte(generator)) * 4, '\0');
    // About one byte in five is drawn from the characters that shape lines, headers and entries;
    // evenly random bytes would seldom form any.
    for (char& c : noise) c = static_cast<char>(byte(generator) % 5 == 0 ? "=[]\n\r"[byte(generator) % 5] : byte(generator));
    MemoryIniFile fuzzed("");
    fuzzed.parse(noise.data(), noise.size());
    MemoryIniFile again("");
    std::string text = fuzzed.toText();
    // Nothing is compared: the text written from noise just has to be parsed again without a
    // crash.
    again.parse(text.data(), text.size());
  }
}

TEST(MemoryIniFileTest, ReadsWhatTheFileManagerHas) {
  TestEngine test;
  { std::ofstream("user.cfg", std::ios::binary) << "[Qov]\r\ndebugLevel=1\r\n"; }
  FileManager* files = new FileManager();
  test.engine->fileManager = files;
  // No archive loaded and the disk not forced: the file is not there for the reader.
  EXPECT_TRUE(MemoryIniFile("user.cfg").sections.empty());
  files->bForceDisk = true;
  EXPECT_EQ(MemoryIniFile("user.cfg").getInt("Qov", "debugLevel"), 1);
  test.engine->fileManager = nullptr;
  delete files;
}

TEST(MemoryIniFileTest, WritesSectionsAndKeysInTheOrderTheyWereAdded) {
  // Zeta comes before Alpha and z before a, so a store that sorts its names would fail here.
  MemoryIniFile ini = parsed("[Zeta]\r\nz=1\r\na=2\r\n[Alpha]\r\nm=3\r\n");
  ini.setString("Alpha", "b", "4");
  ini.setString("Zeta", "a", "changed");  // a new value keeps the key's place
  // A new section goes to the end, and its keys stay in the order y, x.
  ini.setString("Middle", "y", "5");
  ini.setString("Middle", "x", "6");
  const std::string expected =
      "[Zeta]\r\nz=1\r\na=changed\r\n\r\n[Alpha]\r\nm=3\r\nb=4\r\n\r\n"
      "[Middle]\r\ny=5\r\nx=6\r\n\r\n";
  EXPECT_EQ(ini.toText(), expected);
  MemoryIniFile copy = ini;  // a copy keeps the order and owns its entries
  copy.setString("Zeta", "z", "copied");
  EXPECT_EQ(ini.toText(), expected);
  EXPECT_EQ(copy.getString("Zeta", "z"), "copied");
  EXPECT_NE(copy.toText().find("[Zeta]\r\nz=copied\r\na=changed\r\n"), std::string::npos);
}

// A user's configuration is 8-bit text: only NUL and control bytes other than tab, CR and LF
// make it something else (the engine sets such a file aside).
TEST(MemoryIniFileTest, UserTextIsEightBitText) {
  // The text is a std::string, so that the case with a NUL keeps the bytes after it.
  const struct {
    const char* what;
    std::string text;
    bool bText;
  } cases[] = {
      {"empty", "", true},
      {"written form", "[Qov]\r\ndebugLevel=0\r\nwarning=You may edit!\r\n\r\n[QovGraphics]\r\n\r\n", true},
      {"cut inside a key", "[Qov]\r\ndebugLevel=0\r\nmaxFrameDur", true},
      {"comments and stray lines", "; mine\r\n# too\r\njust words\r\n[\r\n", true},
      {"bytes above ASCII", "[Qov]\r\nkey=\xE9\xC3\xA9\xFF\r\n", true},
      {"DEL", "[Qov]\r\nkey=\x7F\r\n", true},
      {"tabs", "[Qov]\r\n\tkey=\tvalue\r\n", true},
      {"a NUL byte", std::string("[Qov]\r\nkey=1\0\r\n", 14), false},
      {"a control byte", "[Qov]\r\nke\x03y=1\r\n", false},
      {"an escape byte", "[Qov]\r\nkey=\x1B[1m\r\n", false},
  };
  // The byte values decide, not the syntax: a file cut inside a key or full of stray lines is
  // still text, and 0x7F, 0xE9 and 0xFF pass, while 0x03 and 0x1B do not.
  for (const auto& c : cases) EXPECT_EQ(MemoryIniFile::isText(c.text.data(), c.text.size()), c.bText) << c.what;
}

TEST(MemoryIniFileTest, AKeptFileIsNeverWritten) {
  TestEngine test;
  { std::ofstream("kept.cfg", std::ios::binary) << "not ours"; }
  MemoryIniFile ini("kept.cfg");
  // With the flag set, save reports failure and leaves the file as it was, even though a value has
  // been changed in memory.
  ini.bKeepFile = true;
  ini.setInt("Qov", "debugLevel", 1);
  EXPECT_FALSE(ini.save());
  EXPECT_EQ(readWholeFile("kept.cfg"), "not ours");
}
