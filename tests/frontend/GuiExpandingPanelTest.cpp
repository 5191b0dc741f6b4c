/*
 * Takes one panel from its closed bar through hovering and a press to the open area, with a
 * logging child that shows when ticks and draws are passed on.
 */
#include "frontend/GuiExpandingPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ProbeObject.h"
#include "support/WidgetFixture.h"

namespace {

using GuiExpandingPanelTest = WidgetFixture;

TEST_F(GuiExpandingPanelTest, FirstPressOpensItForGoodAndWakesItsChildren) {
  std::vector<std::string> log;
  GuiExpandingPanel* panel = add(new GuiExpandingPanel(0, 0, 0, "career", 300, 200, false));
  ProbeObject* child = new ProbeObject(&log, "child");
  panel->appendChild(child);
  // The open area is 200 high around 0, so its top is at 100; a bar 50 high under that edge has
  // its centre at 75.
  EXPECT_EQ(panel->position.y, 75.0f) << "the bar stands at the top of the open area";
  EXPECT_EQ(panel->pSkin->height, 50.0f);
  pointAt(0, 75);
  frame(0.1);
  EXPECT_GT(panel->highlight, 0.0);
  EXPECT_TRUE(log.empty()) << "a closed panel neither ticks nor draws its children";

  mouseButton(true);
  EXPECT_TRUE(panel->bExpanded);
  EXPECT_EQ(panel->position.y, 0.0f);
  EXPECT_EQ(panel->pSkin->height, 200.0f);
  EXPECT_EQ(panel->pSkin->width, 300.0f);
  EXPECT_NE(std::find(log.begin(), log.end(), "render child"), log.end()) << "shown on the same frame's render";
  mouseButton(false);
  log.clear();
  pointAt(300, 250);
  click();
  EXPECT_TRUE(panel->bExpanded) << "it never closes again";
  EXPECT_NE(std::find(log.begin(), log.end(), "tick child"), log.end());
  // The panel still holds the child after the test body, when the local log is gone.
  child->log = nullptr;
}

}  // namespace
