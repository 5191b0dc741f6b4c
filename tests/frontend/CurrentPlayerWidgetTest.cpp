#include "frontend/CurrentPlayerWidget.h"

#include <gtest/gtest.h>

#include "frontend/ContextProfileSelect.h"
#include "frontend/GameMainContext.h"
#include "graphics/TextLabel.h"
#include "support/MenuScreenFixture.h"

namespace {

class CurrentPlayerWidgetTest : public MenuScreenFixture {
protected:
  // Opens the main menu with one profile of that name; its greeting widget, or null.
  CurrentPlayerWidget* openMainMenuAs(const char* name) {
    makeProfiles({name});
    auto* menu = open(new GameMainContext);
    for (BasicLink* child = menu->firstChild; child; child = child->next)
      if (auto* widget = dynamic_cast<CurrentPlayerWidget*>(QovBase::fromLink(child))) return widget;
    return nullptr;
  }
};

TEST_F(CurrentPlayerWidgetTest, GreetingHoverEdges) {
  CurrentPlayerWidget* widget = openMainMenuAs("Ada");
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->greeting->text, "Hello, Ada!");
  const float y = widget->greeting->position.y;
  EXPECT_EQ(y, 50.0f);
  // The hint's line: "Click here to change players." in the 8 x 12 test font, centred, hanging
  // from y 20 down to 8.
  const float hintY = widget->hint->position.y;
  EXPECT_EQ(hintY, 20.0f);
  const int hintWidth = widget->hint->font->measureText(widget->hint->text, nullptr).width;
  ASSERT_GT(hintWidth, 200) << "the hint reaches past the greeting's sides";
  const float hintLeft = float(-(hintWidth / 2)), hintRight = hintLeft + float(hintWidth);
  const struct {
    float x, y;
    bool bHovered;
  } cases[] = {{0, 50, true},         {0, 50.5f, false},   {-100, 30, true},          {99, 30, true},
               {100, 30, false},      {0, 14.5f, true},    {0, 9, true},              {0, 8, false},
               {hintLeft, 9, true},   {hintLeft - 1, 9, false}, {hintRight - 1, 9, true}, {hintRight, 9, false},
               {hintRight - 1, 20, true}, {hintRight - 1, 21, false}};
  for (const auto& c : cases) EXPECT_EQ(widget->isHovered(c.x, c.y), c.bHovered) << c.x << "," << c.y;
  // The greeting is kept between frames but follows a rename of the current profile.
  app->profileManager->current().setName("Bob");
  frame();
  EXPECT_EQ(widget->greeting->text, "Hello, Bob!");
  pointAt(0.0f, 40.0f);
  EXPECT_EQ(widget->greeting->color, UColor(CurrentPlayerWidget::COLOUR_HOVER));
  mouseButton(true);
  EXPECT_NE(topAs<ContextProfileSelect>(), nullptr);
}

// The hint under the greeting says "Click here": a click on it, even beyond the greeting's
// sides, opens the players screen as a click on the greeting does.
TEST_F(CurrentPlayerWidgetTest, ClickOnTheHintOpensThePlayersScreen) {
  CurrentPlayerWidget* widget = openMainMenuAs("Ada");
  ASSERT_NE(widget, nullptr);
  const int hintWidth = widget->hint->font->measureText(widget->hint->text, nullptr).width;
  pointAt(float(hintWidth / 2) - 4.0f, widget->hint->position.y - 6.0f);
  EXPECT_EQ(widget->greeting->color, UColor(CurrentPlayerWidget::COLOUR_HOVER));
  EXPECT_EQ(topAs<ContextProfileSelect>(), nullptr);
  mouseButton(true);
  EXPECT_NE(topAs<ContextProfileSelect>(), nullptr);
}

}  // namespace
