// What the player is told when no folder can keep the files: in the edition's language, with
// every place the game looked at.
#include "frontend/DataFolderNotice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/DataFolder.h"
#include "language/Language.h"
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
            "The game found no folder where it may keep your profiles, saves and settings, so it does not start. "
            "It looked here:\n/nonexistent/.local/share/Vantreel/QZ5/3.72/\nSet HOME to your home folder, or "
            "make one of these folders writable, then start the game again.");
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
