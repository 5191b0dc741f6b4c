// The Japanese and Korean editions start on the real archives: the loader takes their fonts from
// QZ5.dat.Japanese and QZ5.dat.Korean, the main menu opens without a warning, and every symbol
// of the menu's button captions is drawn with ink where the font's measure puts it (pictures in
// screens/edition-<name>-main-menu.bmp under the build folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "frontend/ContextMain.h"
#include "frontend/MenuItem.h"
#include "frontend/ProfileManager.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"

namespace {

// A symbol's strokes (or their shadow) stand out this much from the button face behind them.
constexpr double kInkContrast = 2.0;

struct EditionCase {
  int fontLanguage;  // the single language the game starts in: its fonts
  int textLanguage;  // the language whose texts are drawn
  bool bGlyphsExpected;
  const char* name;
};
void PrintTo(const EditionCase& c, std::ostream* out) { *out << c.name; }

void collectCentredItems(QovBase* node, std::vector<MenuItem*>& out) {
  for (BasicLink* link = node->firstChild; link; link = link->next) {
    QovBase* child = QovBase::fromLink(link);
    if (auto* item = dynamic_cast<MenuItem*>(child); item && item->captionLocation == MenuItem::CAPTION_CENTRE)
      out.push_back(item);
    collectCentredItems(child, out);
  }
}

// The symbols of a centred caption that show no ink in their measured cell, listed by index.
std::string blankSymbols(ScreensFixture& screens, MemoryImageFile& image, const MenuItem& item) {
  const std::string& text = item.caption;
  const float width = float(item.font->measureText(text, nullptr).width);
  const float height = float(item.font->maxHeight) + 4.0f;  // with the shadow below the strokes
  const float left = item.xform._41 - float(int(width) / 2);
  std::string blanks;
  size_t at = 0;
  for (int index = 0;; ++index) {
    const size_t start = at;
    const int32_t code = FontQuad::nextSymbol(text, at);
    if (code < 0) break;
    if (code == ' ') continue;
    const float from = float(item.font->measureText(text.substr(0, start), nullptr).width);
    const float to = float(item.font->measureText(text.substr(0, at), nullptr).width);
    const PixelBox cell = screens.toPixels(left + (from + to) / 2, item.xform._42 - 2.0f, to - from, height);
    const PixelBox face = screens.toPixels(item.xform._41, item.xform._42, width + 16.0f, height);
    const uint32_t ground = dominantColour(image, face);
    double best = 1.0;
    for (int y = cell.top; y < cell.top + cell.height; ++y)
      for (int x = cell.left; x < cell.left + cell.width; ++x)
        best = std::max(best, contrastRatio(image.pixel(x, y).argb | 0xFF000000u, ground));
    if (best < kInkContrast) blanks += " " + std::to_string(index);
  }
  return blanks;
}

class CodePageEditionsTest : public ::testing::TestWithParam<EditionCase> {};

TEST_P(CodePageEditionsTest, MainMenuCaptionsAreDrawnWithGlyphs) {
  const EditionCase& edition = GetParam();
  ScreensFixture screens(edition.fontLanguage);
  ASSERT_TRUE(screens.bLoaded);
  const std::string log = screens.folder.logText();
  EXPECT_NE(log.find("Single language mode (" + std::to_string(edition.fontLanguage) + ")."), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  qov->language->setCurrentLanguage(edition.textLanguage);
  screens.app->profileManager->createProfile("Ada");
  auto* menu = new ContextMain;
  screens.root->addContext(menu);
  for (int i = 0; i < 40; ++i) screens.frame(1.0 / 30.0);
  auto image = screens.draw();
  const std::string shots = std::string(QZ5_BINARY_DIR) + "/screens/";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(image->saveBMP(shots + "edition-" + edition.name + "-main-menu.bmp"));

  std::vector<MenuItem*> buttons;
  collectCentredItems(menu, buttons);
  ASSERT_GE(buttons.size(), 4u);
  std::string blanks;
  for (MenuItem* button : buttons) {
    ASSERT_FALSE(button->caption.empty());
    const std::string missing = blankSymbols(screens, *image, *button);
    if (!missing.empty()) blanks += "\"" + button->caption + "\": symbols" + missing + "\n";
  }
  if (edition.bGlyphsExpected)
    EXPECT_EQ(blanks, "");
  else
    EXPECT_NE(blanks, "") << "texts drawn with fonts that lack their symbols must show blank cells";
}

INSTANTIATE_TEST_SUITE_P(
    Editions, CodePageEditionsTest,
    ::testing::Values(EditionCase{Language::JAPANESE, Language::JAPANESE, true, "Japanese"},
                      EditionCase{Language::KOREAN, Language::KOREAN, true, "Korean"},
                      EditionCase{Language::ENGLISH, Language::ENGLISH, true, "English"},
                      EditionCase{Language::ENGLISH, Language::JAPANESE, false, "JapaneseTextsOnWesternFonts"}),
    [](const ::testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

}  // namespace
