// A profile file that cannot be read is set aside at start, and the notice that says so comes
// up in the edition's language, in glyphs its fonts draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/FileManager.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextMain.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "game/PlaybackFailureText.h"
#include "graphics/FontQuad.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/ArchiveStartup.h"

namespace {

class SetAsideNoticeTest : public ArchiveStartup, public ::testing::WithParamInterface<int> {
protected:
  // The Japanese and Korean editions need archives of their own; they are linked into the test's
  // folder before anything is loaded.
  SetAsideNoticeTest() {
    for (const char* archive : {"QZ5.dat.Japanese", "QZ5.dat.Korean"})
      std::filesystem::create_symlink(std::filesystem::path(QZ5_BINARY_DIR) / "bin" / archive,
                                      std::filesystem::path(folder.path()) / archive);
  }

  // The edition of one language, started with a damaged profile file.
  ContextMessageBox* startWithDamagedProfiles(int language) {
    // The language is fixed before loadEverything(), as the texts and fonts that get loaded depend
    // on it.
    qov->bMultilanguage = false;
    qov->singleLanguage = language;
    // The temporary stream closes at the end of this statement, so the bytes are on disk when the
    // ProfileManager constructor reads them.
    std::ofstream(ProfileData::getProfileFilePath(), std::ios::binary) << "not a profile list";
    app->profileManager = std::make_unique<ProfileManager>();
    loadEverything();
    // Null when the top screen is of another type, which the caller has to check.
    return dynamic_cast<ContextMessageBox*>(screens().back());
  }

  static size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }

  // nextSymbol() moves the position forward and returns a negative code at the end of the text.
  // Spaces are let through, since they need no glyph.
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
  // The notice gives bare file names in the order file, reason, copy; the log line checked at the
  // end has the full path.
  const std::string detail = stringFormat(qov->language->get(language, TextId::FILEKEPTAS), "QZ5.pro",
                                          qov->language->get(language, TextId::FILEREASONDAMAGED), "QZ5.pro.bad");
  EXPECT_EQ(notice->text, text + " " + detail + ".");
  if (language == Language::ENGLISH) {
    EXPECT_EQ(title, "Files set aside");
    EXPECT_EQ(text, "These files could not be read; the game goes on with default values:");
  } else {
    // A missing translation that fell back to English would still match the notice, so the text
    // itself is compared with the English one.
    EXPECT_NE(title, qov->language->get(Language::ENGLISH, TextId::FILESSETASIDE)) << "translated";
    EXPECT_NE(text, qov->language->get(Language::ENGLISH, TextId::FILESSETASIDETEXT)) << "translated";
  }
  EXPECT_TRUE(drawsAll(app->fontLarge, notice->title)) << "the title's font";
  EXPECT_TRUE(drawsAll(app->fontMedium, notice->text)) << "the text's font";
  EXPECT_NE(folder.logText().find("moved it aside as '" + ProfileData::getProfileFilePath() + ".bad'"),
            std::string::npos);
}

// A save that fails is told once, in the edition's language, when the main menu is back on top;
// a later failure is only logged.
TEST_P(SetAsideNoticeTest, AFailedSaveIsToldOnceInTheEditionsLanguage) {
  const int language = GetParam();
  // The set-aside notice stays on the stack above the menu. The menu is found by its type and
  // entered by hand, without closing that notice first.
  startWithDamagedProfiles(language);
  ContextMain* menu = nullptr;
  for (Context* screen : screens())
    if (auto* main = dynamic_cast<ContextMain*>(screen)) menu = main;
  ASSERT_NE(menu, nullptr);
  const size_t stacked = screens().size();
  // Gives the baseline: with no failure noted, entering the menu adds no screen, so the notice
  // further down comes from the failures alone.
  menu->onEnter(false);
  EXPECT_EQ(screens().size(), stacked) << "nothing to tell yet";

  // Both failures are noted before the menu is entered, so they must share one notice, listed in
  // the order they happened.
  qov->fileManager->noteFailedSave(ProfileData::getProfileFilePath());
  qov->fileManager->noteFailedSave(app->hstRecord->getFilePath());
  menu->onEnter(false);
  auto* notice = dynamic_cast<ContextMessageBox*>(screens().back());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title, qov->language->get(language, TextId::SAVEFAILED));
  EXPECT_EQ(notice->text, std::string(qov->language->get(language, TextId::SAVEFAILEDTEXT)) + " QZ5.pro, QZ5.hst");
  EXPECT_TRUE(drawsAll(app->fontLarge, notice->title));
  EXPECT_TRUE(drawsAll(app->fontMedium, notice->text));

  qov->fileManager->noteFailedSave(ProfileData::getProfileFilePath());
  // Counted again with the failure notice already on the stack; the number must not grow although
  // a new failure has just been noted.
  const size_t told = screens().size();
  menu->onEnter(false);
  EXPECT_EQ(screens().size(), told) << "told once";
}

// Every text about user files, saves and recordings is the language's own, with the English
// text's conversions in the same order, and the fonts of the edition draw it.
TEST_P(SetAsideNoticeTest, UserFileTextsAreTranslatedAndDrawn) {
  const int language = GetParam();
  startWithDamagedProfiles(language);
  // Relies on these ids being consecutive, so a text added between the first and the last is
  // checked as well.
  for (int id = TextId::FILESSETASIDE; id <= TextId::RECORDINGDAMAGED; ++id) {
    const std::string english = qov->language->get(Language::ENGLISH, id);
    const std::string own = qov->language->get(language, id);
    SCOPED_TRACE(english);
    ASSERT_FALSE(own.empty());
    if (language != Language::ENGLISH) {
      EXPECT_NE(own, english) << "translated";
    }
    EXPECT_EQ(countOf(own, "%s"), countOf(english, "%s"));
    // The first percent sign must begin a %s. Texts without any give npos on both sides and pass.
    EXPECT_EQ(own.find('%'), own.find("%s"));
    EXPECT_TRUE(drawsAll(app->fontMedium, own));
  }
  // The reason is passed as an internal English phrase and has to come out as the translated text,
  // so changing that phrase at its source breaks the lookup.
  EXPECT_EQ(PlaybackFailureText::describe("crash.QZ5.net", "its header is cut short"),
            stringFormat(qov->language->get(language, TextId::RECORDINGUNPLAYABLE), "crash.QZ5.net",
                         qov->language->get(language, TextId::RECORDINGHEADERSHORT)));
  EXPECT_EQ(PlaybackFailureText::reasonTextId("a record is cut short"), TextId::RECORDINGDAMAGED);
  if (language == Language::ENGLISH) {
    EXPECT_EQ(PlaybackFailureText::describe("x.net", "it cannot be opened"),
              "The recording x.net cannot be played: it cannot be opened.");
  }
}

// The three tests above run once per language listed. A new language is not covered until it is
// added here, and may need its archive linked in the fixture.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SetAsideNoticeTest,
                         ::testing::Values(Language::ENGLISH, Language::FRENCH, Language::GERMAN, Language::ITALIAN,
                                           Language::SPANISH, Language::JAPANESE, Language::KOREAN, Language::POLISH));

}  // namespace
