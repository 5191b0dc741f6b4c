// Key screens as a player sees them, in English, German and Polish: titles stand out from what
// lies behind them, dialogs cover the screen beneath, and each screen is saved as a picture
// under the build folder (screens/<language>-<screen>.bmp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "ScreensFixture.h"
#include "effects/ContextPause.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/ContextMain.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/GameWiring.h"
#include "frontend/HstRecord.h"
#include "language/TextKeys.h"
#include "frontend/ContextProfileName.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/GuiPanel.h"
#include "frontend/MedalsDisplay.h"
#include "frontend/ProfileData.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileManager.h"
#include "engine/BasicLinkIterator.h"
#include "game/BonusNotice.h"
#include "game/ContextGameHud.h"
#include "game/ContextNetManager.h"
#include "game/GameController.h"
#include "game/GameClientRole.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "platform/win32/CRandom.h"

namespace {

constexpr double kTitleContrast = 4.5;
constexpr int KEY_ESCAPE = 1;
// Start-up seeds the game's random numbers from the clock; a fixed seed puts the same stars and
// enemies behind every picture of every run.
constexpr unsigned kSceneSeed = 20261212;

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
    crtSrand(kSceneSeed);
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

// Runs the session to play, skips the opening scenes and plays a few seconds; false when the
// game never reached play.
bool playPastTheOpening(ScreensFixture& s, ContextNetManager& manager) {
  for (int i = 0; i < 300 && manager.state != ContextNetManager::PLAY; ++i) s.frame(1.0 / 30.0);
  if (manager.state != ContextNetManager::PLAY) return false;
  for (int i = 0; i < 900; ++i) {
    auto* client = manager.client ? static_cast<MyRootObject*>(manager.client->root) : nullptr;
    const bool overlay = client && client->contextOverlay;
    s.frame(1.0 / 30.0, {}, overlay && i % 30 == 0 ? KEY_ESCAPE : 0);
    if (!overlay && i > 600) break;
  }
  return manager.client && manager.client->root;
}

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

// A modal message box over the menu, with the frame counter on, while the pointer crosses the
// screen for 30 frames and the counter changes: no frame is cleared first (the back buffer's
// contents are undefined after a swap; here they start magenta), yet what lies outside the box
// equals a fresh frame of the same moment, and the counter's digits stay digits.
TEST_P(ScreensTest, MessageBoxOverTheMenuWithAMovingPointer) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.app->hstRecord->bShowFps = 1;
  auto* menu = new ContextMain;
  s.root->addContext(menu);
  settle();
  // Escape on the main menu asks whether to quit.
  s.frame(1.0 / 30.0, {}, KEY_ESCAPE);
  settle();
  auto* box = dynamic_cast<ContextMessageBox*>(s.root->getTopContext());
  ASSERT_NE(box, nullptr) << "the quit question is open";
  s.draw(0xFFFF00FF);
  QovGraphics* graphics = qov->pQovGraphics;
  const float w = float(graphics->screenWidth), h = float(graphics->screenHeight);
  for (int i = 0; i < 30; ++i) {
    qov->input->pointer = Vec3(10.0f + (w - 20.0f) * float(i) / 29.0f, h * (0.1f + 0.8f * float(i % 7) / 6.0f), 0.0f);
    qov->fps = 20.0 + 3.7 * i;  // the counter shows a new value every few frames
    s.frame(1.0 / 30.0);
    graphics->dxDevice->BeginScene();
    s.root->frameRender();
    graphics->dxDevice->EndScene();
  }
  std::unique_ptr<MemoryImageFile> kept(graphics->grabBackBuffer(nullptr));
  auto fresh = shoot("message-box");
  const PixelBox inside = s.toPixels(box->position.x, box->position.y, box->panelWidth, box->panelHeight);
  int differing = 0, outside = 0;
  for (int y = 0; y < kept->height; ++y)
    for (int x = 0; x < kept->width; ++x) {
      if (x >= inside.left && x < inside.left + inside.width && y >= inside.top && y < inside.top + inside.height)
        continue;
      ++outside;
      const uint32_t a = kept->pixel(x, y).argb, b = fresh->pixel(x, y).argb;
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
          ++differing;
          break;
        }
    }
  EXPECT_GT(outside, kept->width * kept->height / 2);
  EXPECT_EQ(differing, 0) << "of " << outside << " pixels outside the box, these differ from a fresh frame";
  expectFrameCounterDigits(*kept);
}

// Medals never won are dimmed yet visible on the page; won ones stand out brighter.
TEST_P(ScreensTest, MedalsPage) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.app->profileManager->currentProfile = 0;
  ProfileData& profile = s.app->profileManager->current();
  const std::set<int> won = {0, 4, 9};
  for (int medal : won) profile.medalCount[medal] = medal == 4 ? 3 : 1;
  auto* page = new ContextCareerPage(ContextCareerPage::PAGE_MEDALS);
  s.root->addContext(page);
  qov->input->pointer = Vec3(2.0f, 2.0f, 0.0f);  // in a corner, over no medal
  settle();
  auto image = shoot("medals");
  std::vector<MedalsDisplay*> medals;
  for (BasicLink* node = page->firstChild; node; node = node->next)
    if (auto* medal = dynamic_cast<MedalsDisplay*>(QovBase::fromLink(node))) medals.push_back(medal);
  ASSERT_EQ(medals.size(), size_t(MedalsDisplay::MEDAL_COUNT));
  for (MedalsDisplay* medal : medals) page->removeChild(medal);
  auto bare = s.draw();
  for (MedalsDisplay* medal : medals) page->appendChild(medal);

  // Per medal: the share of its picture's box that stands apart from the bare page, and the
  // mean luminance of those pixels.
  struct Look {
    double coverage = 0.0, luminance = 0.0;
  };
  auto lookOf = [&](const MedalsDisplay& medal) {
    const PixelBox box = s.toPixels(medal.position.x, medal.position.y, medal.pSkin->width, medal.pSkin->height);
    Look look;
    int n = 0, apart = 0;
    for (int y = box.top; y < box.top + box.height; ++y)
      for (int x = box.left; x < box.left + box.width; ++x, ++n) {
        const uint32_t drawn = image->pixel(x, y).argb | 0xFF000000u;
        if (contrastRatio(drawn, bare->pixel(x, y).argb | 0xFF000000u) < 1.5) continue;
        ++apart;
        look.luminance += relativeLuminance(drawn);
      }
    look.coverage = n ? double(apart) / n : 0.0;
    look.luminance = apart ? look.luminance / apart : 0.0;
    return look;
  };
  double dimmest = 1.0, brightestUnwon = 0.0;
  for (MedalsDisplay* medal : medals) {
    const Look look = lookOf(*medal);
    const bool bWon = won.count(medal->medalIndex) != 0;
    // A medal fills about a fifth of its picture's box; a dimmed one shows at least a tenth of that.
    EXPECT_GT(look.coverage, 0.02) << "medal " << medal->medalIndex << (bWon ? " (won)" : " (never won)") << " is visible";
    if (bWon)
      dimmest = std::min(dimmest, look.luminance);
    else
      brightestUnwon = std::max(brightestUnwon, look.luminance);
  }
  EXPECT_LT(brightestUnwon, dimmest * 0.75) << "medals never won are dimmed: " << brightestUnwon << " against " << dimmest;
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
  ASSERT_TRUE(playPastTheOpening(s, *manager));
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

// Two players on one machine, at two display modes: each player's bottom panel stands wholly
// inside its own edge (player 1's blue one at the left, player 2's red one mirrored at the
// right), and both score panels at the top, in play and while paused; the frame counter keeps
// off player 2's score panel.
struct DisplayMode {
  int width, height;
};
void PrintTo(const DisplayMode& m, std::ostream* out) { *out << m.width << "x" << m.height; }

class TwoPlayerScreensTest : public ::testing::TestWithParam<DisplayMode> {
protected:
  void SetUp() override {
    screens = std::make_unique<ScreensFixture>(Language::ENGLISH);
    ASSERT_TRUE(screens->bLoaded);
    crtSrand(kSceneSeed);
    QovGraphics* graphics = qov->pQovGraphics;
    graphics->changePresentationParameters(GetParam().width, GetParam().height, GetParam().width > 800,
                                           graphics->bBilinearFilter, graphics->bUseVSync);
    qov->bPresentationChanged = false;
    ASSERT_TRUE(graphics->restorePresentation(true));
    ASSERT_EQ(graphics->screenWidth, GetParam().width);
    ASSERT_EQ(graphics->screenHeight, GetParam().height);
    scale = float(graphics->screenWidth) / float(graphics->viewWidth);
  }
  void TearDown() override { screens.reset(); }

  // A box given in view units from the screen's corner: `fromRight`/`fromTop` pick the corner.
  PixelBox corner(float inset, float width, float height, bool fromRight, bool fromTop) const {
    const int w = qov->pQovGraphics->screenWidth, h = qov->pQovGraphics->screenHeight;
    const int bw = int(width * scale), bh = int(height * scale), in = int(inset * scale);
    return {fromRight ? w - in - bw : in, fromTop ? 0 : h - bh, bw, bh};
  }
  void settle(int frames = 40) {
    for (int i = 0; i < frames; ++i) screens->frame(1.0 / 30.0);
  }
  std::unique_ptr<MemoryImageFile> shoot(const std::string& name) {
    auto image = screens->draw();
    const std::string path =
        shotFolder() + "2p-" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) + "-" + name + ".bmp";
    EXPECT_TRUE(image->saveBMP(path)) << path;
    std::printf("screen picture: %s\n", path.c_str());
    return image;
  }
  void expectPanels(MemoryImageFile& image, const char* when) {
    auto blue = [](uint32_t c) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      return b > r + 25 && b > g;
    };
    auto red = [](uint32_t c) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      return r > g + 25 && r > b + 25;
    };
    // The bottom panels show 190 and 204 units of their 256 (the rest lies beyond their own
    // edge by design); measured a little inside their borders.
    EXPECT_GT(share(image, corner(6, 176, 30, false, false), blue), 0.5) << "player 1's bottom panel, " << when;
    EXPECT_GT(share(image, corner(6, 176, 30, true, false), red), 0.5) << "player 2's bottom panel, " << when;
    EXPECT_LT(share(image, corner(6, 176, 30, false, false), red), 0.05) << when;
    EXPECT_LT(share(image, corner(214, 60, 30, true, false), red), 0.05) << "player 2's panel ends where it should, " << when;
    EXPECT_GT(share(image, corner(6, 160, 24, false, true), blue), 0.5) << "player 1's score panel, " << when;
    EXPECT_GT(share(image, corner(6, 160, 24, true, true), blue), 0.5) << "player 2's score panel, " << when;
    // Each bottom panel carries its four numbers: bright strokes in each of the four slots.
    for (bool bRight : {false, true})
      for (int slot = 0; slot < 4; ++slot) {
        // The numbers start 30 + 40 k units in from player 1's edge and 153 - 40 k from player 2's.
        const float inset = bRight ? 153.0f - 40.0f * float(slot) + 2.0f - 24.0f : 30.0f + 40.0f * float(slot) - 2.0f;
        const PixelBox digits = corner(inset, 24, 22, bRight, false);
        EXPECT_GT(share(image, digits, [](uint32_t c) { return ((c >> 8) & 0xFF) > 170 && (c & 0xFF) > 170; }), 0.02)
            << (bRight ? "player 2" : "player 1") << " number " << slot << ", " << when;
      }
  }
  static double share(MemoryImageFile& image, const PixelBox& box, bool (*test)(uint32_t)) {
    int n = 0, hits = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.top + box.height, image.height); ++y)
      for (int x = std::max(box.left, 0); x < std::min(box.left + box.width, image.width); ++x, ++n)
        hits += test(image.pixel(x, y).argb) ? 1 : 0;
    return n ? double(hits) / n : 0.0;
  }
  // The frame counter's pixels: the stack drawn with the counter and without it.
  PixelBox frameCounterBox() {
    screens->app->hstRecord->bShowFps = 1;
    auto with = screens->draw();
    screens->app->hstRecord->bShowFps = 0;
    auto without = screens->draw();
    screens->app->hstRecord->bShowFps = 1;
    int left = with->width, top = with->height, right = -1, bottom = -1;
    for (int y = 0; y < with->height; ++y)
      for (int x = 0; x < with->width; ++x)
        if (with->pixel(x, y).argb != without->pixel(x, y).argb)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    return {left, top, right - left + 1, bottom - top + 1};
  }

  std::unique_ptr<ScreensFixture> screens;
  float scale = 1.0f;
};

TEST_P(TwoPlayerScreensTest, BothPlayersPanelsInPlayAndPause) {
  ScreensFixture& s = *screens;
  s.app->profileManager->createProfile("Ada");
  s.app->profileManager->currentProfile = 0;
  s.app->hstRecord->bShowFps = 1;
  GameWiring::applySessionSettings();
  auto* manager = new ContextNetManager(ContextNetManager::GAME_DOUBLE, false, false);
  s.app->activeNetManager = manager;
  s.root->addContext(manager);
  ASSERT_TRUE(playPastTheOpening(s, *manager));
  ASSERT_NE(manager->client2, nullptr) << "the second player's client";
  // Wide scores, as the counter's neighbours.
  for (GameClientRole* client : {manager->client, manager->client2})
    for (BasicLinkIterator it(static_cast<MyRootObject*>(client->root)->playerInfoList); !it.bEnd; it.next())
      static_cast<PlayerInfo*>(QovBase::fromLink(it.current))->score = 987654;
  settle();
  auto play = shoot("play");
  expectPanels(*play, "in play");
  const PixelBox counter = frameCounterBox();
  ASSERT_GT(counter.width, 0) << "the frame counter is drawn";
  const PixelBox scorePanel = corner(0, 256, 32, true, true);
  EXPECT_GE(counter.top, scorePanel.top + scorePanel.height) << "the frame counter stands below player 2's score panel";

  s.frame(1.0 / 30.0, {}, KEY_ESCAPE);
  settle(20);
  ASSERT_NE(static_cast<MyRootObject*>(manager->client->root)->contextOverlay, nullptr) << "Escape pauses the game";
  auto pause = shoot("pause");
  expectPanels(*pause, "paused");
}

INSTANTIATE_TEST_SUITE_P(DisplayModes, TwoPlayerScreensTest,
                         ::testing::Values(DisplayMode{800, 600}, DisplayMode{1024, 768}),
                         [](const ::testing::TestParamInfo<DisplayMode>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
