// Every text of every language fits the widget that shows it: each menu screen (and the galaxy
// map with every stage's name) is built in each of the eight languages on the real archive, its
// widgets are walked, and each caption, value text and title is measured with the widget's own
// font through the font's measuring code. No two texts of a screen run into each other either
// (the captions of the Controls page's two columns share their rows).
// Overflows and crowded texts are listed with language, screen, texts and places; none may remain.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "effects/ContextPause.h"
#include "effects/CutsceneMapMarker.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/ContextControls2Options.h"
#include "frontend/ContextControlsOptions.h"
#include "frontend/ContextCredits.h"
#include "frontend/ContextGameplayOptions.h"
#include "frontend/ContextGraphicsOptions.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextLanguageSelect.h"
#include "frontend/ContextMain.h"
#include "frontend/ContextOptions.h"
#include "frontend/ContextProfileName.h"
#include "frontend/ContextProfileSelect.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/ContextSoundOptions.h"
#include "frontend/GuiExpandingPanel.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/MenuItem.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/ProfileManager.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"

namespace {

// Room a centred caption leaves free at each end of its frame (the frame's rounded ends), and
// the room a text selector keeps for its arrows.
constexpr float kFrameMargin = 8.0f;
constexpr float kArrowRoom = 30.0f;
// Least room between two texts of a screen: more than a word space.
constexpr float kTextsApart = 10.0f;

struct Screen {
  const char* name;
  std::function<Context*()> make;
};

const std::vector<Screen>& allScreens() {
  static const std::vector<Screen> list = {
      {"main menu", [] { return new ContextMain; }},
      {"options", [] { return new ContextOptions; }},
      {"gameplay options", [] { return new ContextGameplayOptions; }},
      {"graphics options", [] { return new ContextGraphicsOptions; }},
      {"sound options", [] { return new ContextSoundOptions; }},
      {"controls", [] { return new ContextControlsOptions; }},
      {"controls 2", [] { return new ContextControls2Options; }},
      {"solo menu", [] { return new ContextSoloMenu; }},
      {"medals", [] { return new ContextCareerPage(ContextCareerPage::PAGE_MEDALS); }},
      {"statistics", [] { return new ContextCareerPage(ContextCareerPage::PAGE_STATISTICS); }},
      {"unlockables", [] { return new ContextCareerPage(ContextCareerPage::PAGE_UNLOCKABLES); }},
      {"high scores", [] { return new ContextHighScores; }},
      {"players", [] { return new ContextProfileSelect; }},
      {"name entry", [] { return new ContextProfileName(true); }},
      {"language", [] { return new ContextLanguageSelect; }},
      {"pause", [] { return new ContextPause; }},
      {"galaxy map", [] { return new CutsceneMapMarker(CutsceneGalaxyMap::STAGES - 1, nullptr); }},
  };
  return list;
}

// Walks a screen's widgets and writes one line per text wider than its room.
class FitCheck {
public:
  FitCheck(std::string where, std::ostringstream& out) : where_(std::move(where)), out_(out) {
    halfW_ = float(qov->pQovGraphics->screenWidth / 2);
  }

  // Panels first (a panel frames the items that stand on it, siblings or children), then texts.
  void walk(QovBase* node) {
    collectPanels(node);
    walkTexts(node);
    reportCrowdedTexts();
  }

private:
  struct Frame {
    float left, right, bottom, top;
  };
  void collectPanels(QovBase* node) {
    for (BasicLink* link = node->firstChild; link; link = link->next) {
      QovBase* child = QovBase::fromLink(link);
      if (dynamic_cast<GuiPanel*>(child) || dynamic_cast<GuiExpandingPanel*>(child)) {
        auto* panel = static_cast<Renderable*>(child);
        const float x = panel->xform._41, y = panel->xform._42, w = panel->pSkin->width, h = panel->pSkin->height;
        panels_.push_back({x - w / 2, x + w / 2, y - h / 2, y + h / 2});
      }
      collectPanels(child);
    }
  }
  // The panel an item stands on, if any.
  const Frame* panelUnder(float x, float y) const {
    for (const Frame& f : panels_)
      if (x > f.left && x < f.right && y > f.bottom && y < f.top) return &f;
    return nullptr;
  }
  void walkTexts(QovBase* node) {
    for (BasicLink* link = node->firstChild; link; link = link->next) {
      QovBase* child = QovBase::fromLink(link);
      if (auto* item = dynamic_cast<MenuItem*>(child)) {
        checkItem(*item);
        addCaptionBox(*item);
      }
      if (auto* panel = dynamic_cast<GuiPanel*>(child)) checkPanel(panel->caption, *panel, 20.0f);
      if (auto* panel = dynamic_cast<GuiExpandingPanel*>(child)) checkPanel(panel->caption, *panel, 50.0f);
      if (auto* label = dynamic_cast<TextLabel*>(child)) checkLabel(*label);
      walkTexts(child);
    }
  }

  float widthOf(FontQuad* font, const std::string& text) { return float(font->measureText(text, nullptr).width); }
  void report(const std::string& what, const std::string& text, float width, float room) {
    if (width <= room) return;
    out_ << where_ << ": " << what << " \"" << text << "\" is " << width << " wide, room " << room << "\n";
  }

  void checkItem(MenuItem& item) {
    const float w = item.pSkin->width * item.scale.x, x = item.xform._41;
    const float caption = widthOf(item.font, item.caption);
    switch (item.captionLocation) {
      case MenuItem::CAPTION_CENTRE:
        report("button", item.caption, caption, w - 2 * kFrameMargin);
        report("button on screen", item.caption, std::abs(x) + caption / 2, halfW_);
        break;
      case MenuItem::CAPTION_LEFT: {
        const Frame* panel = panelUnder(x, item.xform._42);
        const float edge = panel ? panel->left + kFrameMargin : -halfW_;
        report("caption left of its item", item.caption, caption, x - w / 2 - 5 - edge);
        break;
      }
      case MenuItem::CAPTION_RIGHT: {
        const Frame* panel = panelUnder(x, item.xform._42);
        const float edge = panel ? panel->right - kFrameMargin : halfW_;
        report("caption right of its item", item.caption, caption, edge - (x + w / 2 + 5));
        break;
      }
      default: report("caption above its item", item.caption, std::abs(x) + caption / 2, halfW_); break;
    }
    if (auto* selector = dynamic_cast<MenuItemTextSelector*>(&item))
      for (int v = selector->minimum; v <= selector->maximum; ++v) {
        const std::string value = qov->language->get(selector->baseTextId + v);
        report("choice", value, widthOf(item.font, value), w - 2 * kArrowRoom);
      }
  }
  // A panel title, with `margin` kept free at each end.
  void checkPanel(const std::string& caption, Renderable& panel, float margin) {
    report("panel title", caption, widthOf(gui::font("fontMedium"), caption), panel.pSkin->width - 2 * margin);
  }
  void checkLabel(TextLabel& label) {
    if (!label.font || label.text.find('\n') != std::string::npos) return;
    const float w = widthOf(label.font, label.text), x = label.xform._41;
    report("label on screen", label.text, std::abs(x) + w / 2, halfW_);
    if (label.text.empty() || label.bHidden) return;
    const Rect area = label.area();  // around its position; the label's world place may differ
    const float dx = label.xform._41 - label.position.x, dy = label.xform._42 - label.position.y;
    texts_.push_back({label.text, {area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}});
  }

  // Where an item's caption stands, as MenuItem draws it beside, over or above its frame.
  void addCaptionBox(MenuItem& item) {
    if (item.caption.empty() || item.bHidden || !item.font) return;
    const float sx = item.scale.x, sy = item.scale.y;
    const float w = item.pSkin->width * sx, h = item.pSkin->height * sy, x = item.xform._41, y = item.xform._42;
    const float width = widthOf(item.font, item.caption) * sx, height = float(item.font->maxHeight) * sy;
    float left = x - width / 2, top = y + height / 2;
    switch (item.captionLocation) {
      case MenuItem::CAPTION_LEFT: left = x - w / 2 - 5 * sx - width; break;
      case MenuItem::CAPTION_RIGHT: left = x + w / 2 + 5 * sx; break;
      case MenuItem::CAPTION_ABOVE: top = y + h / 2 + 5 * sy + height; break;
      default: break;
    }
    texts_.push_back({item.caption, {left, top, left + width, top - height}});
  }

  void reportCrowdedTexts() {
    for (size_t a = 0; a < texts_.size(); ++a)
      for (size_t b = a + 1; b < texts_.size(); ++b) {
        const Rect &p = texts_[a].box, &q = texts_[b].box;
        if (p.left < q.right + kTextsApart && q.left < p.right + kTextsApart && p.bottom < q.top && q.bottom < p.top)
          out_ << where_ << ": \"" << texts_[a].text << "\" (x " << p.left << ".." << p.right << ") runs into \""
               << texts_[b].text << "\" (x " << q.left << ".." << q.right << ")\n";
      }
  }

  struct PlacedText {
    std::string text;
    Rect box;  // screen units, y up
  };
  std::vector<PlacedText> texts_;
  std::vector<Frame> panels_;
  std::string where_;
  std::ostringstream& out_;
  float halfW_ = 400.0f;
};

class ScreensTextFitTest : public ::testing::TestWithParam<int> {};

TEST_P(ScreensTextFitTest, EveryTextFitsItsWidget) {
  const int language = GetParam();
  ScreensFixture screens(language);
  ASSERT_TRUE(screens.bLoaded);
  screens.app->profileManager->createProfile("Ada");
  std::ostringstream overflows;
  for (const Screen& screen : allScreens()) {
    Context* context = screen.make();
    screens.root->addContext(context);
    screens.frame(1.0 / 30.0);
    // Panels that open on a click are measured open.
    std::function<void(QovBase*)> open = [&](QovBase* node) {
      for (BasicLink* link = node->firstChild; link; link = link->next) {
        if (auto* panel = dynamic_cast<GuiExpandingPanel*>(QovBase::fromLink(link)); panel && !panel->bExpanded)
          panel->expand();
        open(QovBase::fromLink(link));
      }
    };
    open(context);
    screens.frame(1.0 / 30.0);
    FitCheck(std::string(qov->language->get(TextId::LANGUAGENAME)) + ", " + screen.name, overflows).walk(context);
    context->bDone = 1;
    screens.frame(1.0 / 30.0);
  }
  // The HUD: the scoreboard's column titles stand in its 200-pixel panel beside the values.
  FontQuad* small = gui::font("fontSmall");
  for (int id : {TextId::SCORE, TextId::LIVES, TextId::PING}) {
    const std::string title = qov->language->get(id);
    if (small->measureText(title, nullptr).width > 120)
      overflows << "HUD scoreboard title \"" << title << "\" is wider than 120\n";
  }
  EXPECT_EQ(overflows.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensTextFitTest, ::testing::Range(0, int(Language::LANGUAGE_MAX)));

}  // namespace
