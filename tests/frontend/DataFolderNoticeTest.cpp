// What the player is told when no folder can keep the files: in the edition's language, with
// every place the game looked at.
#include "frontend/DataFolderNotice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/DataFolder.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/EditionConfig.h"
#include "support/TestEngine.h"

// The player's choice of language lives in the missing folder: only a single-language edition's
// static configuration names a language at that point.
TEST(DataFolderNoticeTest, NoHomeNoticeSpeaksTheEditionsLanguage) {
  TempFolder folder;
  const std::string path = folder / "QZ5.cfg.static";
  struct Case {
    const char* what;
    std::string file;  // "" for no file
    int language;
  };
  const std::string multilingual = "[Language]\r\nbMultilanguage=Yes\r\nsingleLanguage=2\r\n";
  const Case cases[] = {
      {"no file", "", Language::ENGLISH},
      {"multilingual", multilingual, Language::ENGLISH},
      {"German edition", singleLanguageEditionConfig(Language::GERMAN), Language::GERMAN},
      {"Polish edition", singleLanguageEditionConfig(Language::POLISH), Language::POLISH},
      {"edition out of range", singleLanguageEditionConfig(9), Language::ENGLISH},
      {"no language section", "[Edition]\r\nbHoliday=No\r\n", Language::ENGLISH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    if (!c.file.empty()) std::ofstream(path, std::ios::binary) << c.file;
    EXPECT_EQ(DataFolderNotice::editionLanguage(path), c.language);
  }
}

TEST(DataFolderNoticeTest, NoHomeNoticeListsEveryPlaceLookedAt) {
  DataFolder nowhere;
  nowhere.places = {{"HOME", "", "", "is not set"},
                    {"the home folder '/nonexistent' of user 'nobody' in the user database", "/nonexistent/.local/share",
                     "/nonexistent/.local/share/Vantreel/QZ5/3.72/", "does not exist"}};
  const auto [title, text] = DataFolderNotice::compose(nowhere, Language::ENGLISH);
  EXPECT_EQ(title, "No folder for your files");
  EXPECT_EQ(text,
            "The game found no folder where it may keep your profiles,\n"
            "saves and settings, so it does not start. It looked here:\n"
            "/nonexistent/.local/share/Vantreel/QZ5/3.72/\n"
            "Set HOME to your home folder, or make one of these folders\n"
            "writable, then start the game again.");
  const auto [polishTitle, polishText] = DataFolderNotice::compose(nowhere, Language::POLISH);
  EXPECT_EQ(polishTitle, "Brak folderu na Twoje pliki");
  EXPECT_NE(polishText.find("Gra nie znalazła folderu"), std::string::npos) << polishText;
  EXPECT_NE(polishText.find(":\n/nonexistent/.local/share/Vantreel/QZ5/3.72/\n"), std::string::npos) << polishText;
  const auto [japaneseTitle, japaneseText] = DataFolderNotice::compose(nowhere, Language::JAPANESE);
  EXPECT_EQ(japaneseTitle, "ファイルを保存するフォルダーがありません");
  // No place gave a folder (HOME unset, no entry in the user database): the variable to set.
  nowhere.places = {{"HOME", "", "", "is not set"}, {"the user database", "", "", "has no entry for user id 9"}};
  EXPECT_NE(DataFolderNotice::compose(nowhere, Language::ENGLISH).second.find("It looked here:\n$HOME\nSet HOME"),
            std::string::npos);
}

namespace {
// Columns a line takes in a message box: two for a character from U+1100 on (CJK, Hangul).
size_t columnsOf(const std::string& line) {
  size_t columns = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80) continue;
    const bool bWide = byte >= 0xE1 || (byte == 0xE0 && i + 1 < line.size() &&
                                        static_cast<unsigned char>(line[i + 1]) >= 0xA0 + 0x04);
    columns += bWide ? 2 : 1;
  }
  return columns;
}

std::string withoutSpacing(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}
}  // namespace

// The box shows the text's lines as they are, so each must fit an 800 x 600 screen: in every
// language the lines are at most kColumns wide and few, no word is lost, and a folder too long
// for a line keeps its start and its end.
TEST(DataFolderNoticeTest, NoHomeNoticeFitsAnEightHundredBySixHundredScreenInEveryLanguage) {
  const std::string longHome = "/home/" + std::string(120, 'k') + "/games";
  DataFolder nowhere;
  nowhere.places = {{"XDG_DATA_HOME", "/srv/share", "/srv/share/Vantreel/QZ5/3.72/", "cannot be written"},
                    {"HOME", longHome + "/.local/share", longHome + "/.local/share/Vantreel/QZ5/3.72/", "is too long"},
                    {"the user database", "/nonexistent/.local/share", "/nonexistent/.local/share/Vantreel/QZ5/3.72/",
                     "does not exist"}};
  const auto texts = std::make_unique<Language>();
  for (int language = 0; language < Language::LANGUAGE_MAX; ++language) {
    SCOPED_TRACE(language);
    const std::string text = DataFolderNotice::compose(nowhere, language).second;
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_LE(columnsOf(line), DataFolderNotice::kColumns) << line;
    EXPECT_LE(count, 16) << text;
    EXPECT_NE(text.find("\n/srv/share/Vantreel/QZ5/3.72/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n/home/kkkkkkkkkkkkk.../games/.local/share/Vantreel/QZ5/3.72/\n"), std::string::npos) << text;
    std::string words = Language::utf8(language, texts->get(language, TextId::NODATAFOLDERTEXT));
    words.replace(words.find("%s"), 2, "/srv/share/Vantreel/QZ5/3.72/");
    std::erase(words, '|');
    std::string shown = withoutSpacing(text);
    shown.erase(shown.find("/home/"), shown.find("/nonexistent/") - shown.find("/home/"));
    shown.erase(shown.find("/nonexistent/"), std::string("/nonexistent/.local/share/Vantreel/QZ5/3.72/").size());
    EXPECT_EQ(shown, withoutSpacing(words)) << "every word is kept, in its order";
  }
}
