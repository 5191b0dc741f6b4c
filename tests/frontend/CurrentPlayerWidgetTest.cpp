#include "frontend/CurrentPlayerWidget.h"

#include <gtest/gtest.h>

#include "frontend/ContextProfileSelect.h"
#include "frontend/GameMainContext.h"
#include "graphics/TextLabel.h"
#include "support/MenuScreenFixture.h"

namespace {

class CurrentPlayerWidgetTest : public MenuScreenFixture {};

TEST_F(CurrentPlayerWidgetTest, GreetingHoverEdges) {
  makeProfiles({"Ada"});
  auto* menu = open(new GameMainContext);
  CurrentPlayerWidget* widget = nullptr;
  for (BasicLink* child = menu->firstChild; child && !widget; child = child->next)
    widget = dynamic_cast<CurrentPlayerWidget*>(QovBase::fromLink(child));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->greeting->text, "Hello, Ada!");
  const float y = widget->greeting->position.y;
  EXPECT_EQ(y, 50.0f);
  const struct {
    float x, y;
    bool bHovered;
  } cases[] = {{0, 50, true}, {0, 50.5f, false}, {0, 14, false}, {0, 14.5f, true},
               {-100, 30, true}, {99, 30, true}, {100, 30, false}};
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

}  // namespace
