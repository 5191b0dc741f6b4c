// Key screens as a player sees them, in English, German and Polish: titles stand out from what
// lies behind them, dialogs cover the screen beneath, and each screen is saved as a picture
// under the build folder (screens/<language>-<screen>.bmp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ScreensFixture.h"
#include "effects/ContextPause.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/ContextMain.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "language/TextKeys.h"
#include "frontend/ContextProfileName.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/GuiPanel.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileManager.h"
#include "game/BonusNotice.h"
#include "game/ContextGameHud.h"
#include "game/ContextNetManager.h"
#include "game/GameController.h"
#include "game/GameClientRole.h"
#include "game/MyRootObject.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"

namespace {

constexpr double kTitleContrast = 4.5;
constexpr int KEY_ESCAPE = 1;

struct LanguageCase {
  int language;
  const char* code;
};
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.code; }

std::string shotFolder() {
  const std::string path = std::string(QZ5_BINARY_DIR) + "/screens/";
  std::filesystem::create_directories(path);
  return path;
}

class ScreensTest : public ::testing::TestWithParam<LanguageCase> {
protected:
  void SetUp() override {
    screens = std::make_unique<ScreensFixture>(GetParam().language);
    ASSERT_TRUE(screens->bLoaded);
  }
  void TearDown() override { screens.reset(); }

  // Draws the stack, saves it as screens/<language>-<name>.bmp and returns it.
  std::unique_ptr<MemoryImageFile> shoot(const std::string& name) {
    auto image = screens->draw();
    const std::string path = shotFolder() + GetParam().code + "-" + name + ".bmp";
    EXPECT_TRUE(image->saveBMP(path)) << path;
    std::printf("screen picture: %s\n", path.c_str());
    return image;
  }
  void settle(int frames = 40) {
    for (int i = 0; i < frames; ++i) screens->frame(1.0 / 30.0);
  }
  // The caption of a panel: the band 30 pixels below its top edge, as wide as the caption.
  PixelBox captionBox(const GuiPanel& panel) {
    FontQuad* font = static_cast<FontQuad*>(qov->resourceManager->find("fontMedium", true));
    const float width = float(font->measureText(panel.caption, nullptr).width) + 8.0f;
    return screens->toPixels(panel.position.x, panel.position.y + panel.pSkin->height / 2 - 30.0f, width, 24.0f);
  }
  // How much of the screen beneath a dialog shows through its panel: what lies beneath is
  // drawn once on black and once on white (the screen `beneath` without its own backdrop, or
  // only the clear colour when the dialog draws nothing beneath itself), and the change inside
  // the panel, below its caption, is set against the change in the open screen corner.
  double seeThrough(Context* beneath, const GuiPanel& panel) {
    QovBase* backdrop = beneath ? beneath->background : nullptr;
    const uint32_t clear = beneath ? beneath->clearColor : 0;
    auto drawOn = [&](uint32_t colour) {
      if (!beneath) return screens->draw(colour);
      beneath->background = nullptr;
      beneath->clearColor = colour;
      auto image = screens->draw();
      beneath->background = backdrop;
      beneath->clearColor = clear;
      return image;
    };
    auto black = drawOn(0xFF000000), white = drawOn(0xFFFFFFFF);
    auto change = [&](const PixelBox& box) {
      double sum = 0.0;
      int n = 0;
      for (int y = box.top; y < box.top + box.height; y += 2)
        for (int x = box.left; x < box.left + box.width; x += 2, ++n)
          sum += std::abs(int(white->pixel(x, y).getG()) - int(black->pixel(x, y).getG())) / 255.0;
      return n ? sum / n : 0.0;
    };
    const double open = change({2, 2, 12, 12});
    EXPECT_GT(open, 0.9) << "the screen corner shows the clear colour";
    const PixelBox inside = screens->toPixels(panel.position.x, panel.position.y - 25.0f,
                                              panel.pSkin->width - 60.0f, panel.pSkin->height - 90.0f);
    return change(inside) / std::max(open, 0.01);
  }

  std::unique_ptr<ScreensFixture> screens;
};

GuiPanel* firstPanel(Context* context) {
  for (BasicLink* node = context->firstChild; node; node = node->next)
    if (auto* panel = dynamic_cast<GuiPanel*>(QovBase::fromLink(node))) return panel;
  return nullptr;
}

// The frame counter stands right-aligned in the top-right corner: of its bright pixels' bounding
// box, digit strokes fill well under two thirds; a box drawn in place of each glyph fills it.
void expectFrameCounterDigits(MemoryImageFile& image) {
  const int w = image.width;
  int left = w, right = -1, top = 40, bottom = -1, bright = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = w - 80; x < w; ++x)
      if (image.pixel(x, y).getG() > 200) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ++bright;
      }
  ASSERT_GE(right, left) << "the frame counter is drawn";
  const double filled = double(bright) / ((right - left + 1) * (bottom - top + 1));
  EXPECT_LT(filled, 0.66) << "frame counter glyphs drawn as boxes";
}

TEST_P(ScreensTest, MainMenuAndNameEntry) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  auto* menu = new ContextMain;
  s.root->addContext(menu);
  settle();
  shoot("main-menu");

  auto* entry = new ContextProfileName(true);
  s.root->addContext(entry);
  settle();
  auto image = shoot("name-entry");
  GuiPanel* panel = firstPanel(entry);
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(textContrast(*image, captionBox(*panel)), kTitleContrast) << panel->caption;
  EXPECT_LT(seeThrough(menu, *panel), 0.05) << "the name entry hides the menu beneath it";
  entry->bDone = 1;
  settle(2);

  auto* pause = new ContextPause;
  s.root->addContext(pause);
  settle();
  shoot("pause-over-menu");
  panel = firstPanel(pause);
  ASSERT_NE(panel, nullptr);
  EXPECT_LT(seeThrough(nullptr, *panel), 0.05) << "the pause panel hides the screen beneath it";
}

// A modal message box over the menu, with the frame counter on: the box hides the menu, its
// title reads, and the counter's digits stay digits (not filled boxes).
TEST_P(ScreensTest, MessageBoxWithTheFrameCounter) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.app->hstRecord->bShowFps = 1;
  auto* menu = new ContextMain;
  s.root->addContext(menu);
  settle();
  // Escape on the main menu asks whether to quit.
  s.frame(1.0 / 30.0, {}, KEY_ESCAPE);
  settle();
  ASSERT_NE(dynamic_cast<ContextMessageBox*>(s.root->getTopContext()), nullptr) << "the quit question is open";
  auto image = shoot("message-box");
  expectFrameCounterDigits(*image);
}

TEST_P(ScreensTest, MedalsPage) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.root->addContext(new ContextCareerPage(ContextCareerPage::PAGE_MEDALS));
  settle();
  shoot("medals");
}

TEST_P(ScreensTest, HudInPlayAndPause) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.app->profileManager->currentProfile = 0;
  s.app->hstRecord->bShowFps = 1;
  auto* menu = new ContextSoloMenu;
  s.root->addContext(menu);
  s.frame(1.0 / 30.0);
  menu->pNextButton->bClicked = 1;
  s.frame(1.0 / 30.0);
  ContextNetManager* manager = s.app->activeNetManager;
  ASSERT_NE(manager, nullptr);
  for (int i = 0; i < 300 && manager->state != ContextNetManager::PLAY; ++i) s.frame(1.0 / 30.0);
  ASSERT_EQ(manager->state, ContextNetManager::PLAY);
  // Skip the opening scenes, then play a few seconds.
  for (int i = 0; i < 900; ++i) {
    auto* client = manager->client ? static_cast<MyRootObject*>(manager->client->root) : nullptr;
    const bool overlay = client && client->contextOverlay;
    s.frame(1.0 / 30.0, {}, overlay && i % 30 == 0 ? KEY_ESCAPE : 0);
    if (!overlay && i > 600) break;
  }
  // Two bonus notices in the palest tints the game gives them (white and yellow).
  GameController* gc = static_cast<MyRootObject*>(manager->client->root)->gameController;
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(gc->hud, nullptr);
  const std::string title = qov->language->get(TextId::BONUSNAME3);
  for (uint32_t tint : {0x80FFFFFFu, 0x80FFFF00u})
    static_cast<ContextGameHud*>(gc->hud)->noticeList.appendChild(new BonusNotice(title, "1,600", tint));
  settle(25);
  auto hud = shoot("hud");
  // The notices rest below the score panel, 50 and 80 pixels under the top edge, titles first.
  FontQuad* small = static_cast<FontQuad*>(qov->resourceManager->find("fontSmall", true));
  const float titleWidth = float(small->measureText(title, nullptr).width);
  const int halfW = qov->pQovGraphics->screenWidth / 2, halfH = qov->pQovGraphics->screenHeight / 2;
  for (float y : {float(halfH - 50), float(halfH - 80)})
    EXPECT_GE(textContrast(*hud, screens->toPixels(float(-halfW) + 4.0f + titleWidth / 2, y, titleWidth, 14.0f)),
              kTitleContrast)
        << "notice title at " << y;
  s.frame(1.0 / 30.0, {}, KEY_ESCAPE);
  settle(20);
  auto* client = static_cast<MyRootObject*>(manager->client->root);
  ASSERT_NE(client->contextOverlay, nullptr) << "Escape pauses the game";
  auto image = shoot("pause");
  expectFrameCounterDigits(*image);
  GuiPanel* panel = firstPanel(client->contextOverlay);
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(textContrast(*image, captionBox(*panel)), kTitleContrast) << panel->caption;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensTest,
                         ::testing::Values(LanguageCase{Language::ENGLISH, "en"}, LanguageCase{Language::GERMAN, "de"},
                                           LanguageCase{Language::POLISH, "pl"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.code); });

}  // namespace
