// A profile file that cannot be read is set aside at start, and the notice that says so comes
// up in the edition's language, in glyphs its fonts draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/FileManager.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "graphics/FontQuad.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/ArchiveStartup.h"

namespace {

class SetAsideNoticeTest : public ArchiveStartup, public ::testing::WithParamInterface<int> {
protected:
  SetAsideNoticeTest() {
    for (const char* archive : {"QZ5.dat.Japanese", "QZ5.dat.Korean"})
      std::filesystem::create_symlink(std::filesystem::path(QZ5_BINARY_DIR) / "bin" / archive,
                                      std::filesystem::path(folder.path()) / archive);
  }

  // The edition of one language, started with a damaged profile file.
  ContextMessageBox* startWithDamagedProfiles(int language) {
    qov->bMultilanguage = false;
    qov->singleLanguage = language;
    std::ofstream(ProfileData::getProfileFilePath(), std::ios::binary) << "not a profile list";
    app->profileManager = std::make_unique<ProfileManager>();
    loadEverything();
    return dynamic_cast<ContextMessageBox*>(screens().back());
  }

  static bool drawsAll(const FontQuad* font, const std::string& text) {
    size_t at = 0;
    for (int32_t code = FontQuad::nextSymbol(text, at); code >= 0; code = FontQuad::nextSymbol(text, at))
      if (code != ' ' && !font->draws(code)) return false;
    return true;
  }
};

TEST_P(SetAsideNoticeTest, NoticeSpeaksTheEditionsLanguage) {
  const int language = GetParam();
  ContextMessageBox* notice = startWithDamagedProfiles(language);
  ASSERT_NE(notice, nullptr) << "the notice is the top screen";
  EXPECT_EQ(qov->language->currentLanguage, language);
  const std::string title = qov->language->get(language, TextId::FILESSETASIDE);
  const std::string text = qov->language->get(language, TextId::FILESSETASIDETEXT);
  EXPECT_EQ(notice->title, title);
  EXPECT_EQ(notice->text, text + " QZ5.pro (damaged): kept as QZ5.pro.bad.");
  if (language == Language::ENGLISH) {
    EXPECT_EQ(title, "Files set aside");
    EXPECT_EQ(text, "These files could not be read; the game goes on with default values:");
  } else {
    EXPECT_NE(title, qov->language->get(Language::ENGLISH, TextId::FILESSETASIDE)) << "translated";
    EXPECT_NE(text, qov->language->get(Language::ENGLISH, TextId::FILESSETASIDETEXT)) << "translated";
  }
  EXPECT_TRUE(drawsAll(app->fontLarge, notice->title)) << "the title's font";
  EXPECT_TRUE(drawsAll(app->fontMedium, notice->text)) << "the text's font";
  EXPECT_NE(folder.logText().find("moved it aside as '" + ProfileData::getProfileFilePath() + ".bad'"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, SetAsideNoticeTest,
                         ::testing::Values(Language::ENGLISH, Language::FRENCH, Language::GERMAN, Language::ITALIAN,
                                           Language::SPANISH, Language::JAPANESE, Language::KOREAN, Language::POLISH));

}  // namespace
