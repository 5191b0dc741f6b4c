// In windowed mode the mouse may leave the window on screens that show a pointer (menus, the
// pause overlay); screens of play keep it.
#include <gtest/gtest.h>

#include "effects/ContextPause.h"
#include "effects/CutsceneFixture.h"
#include "input/QovInput.h"

class MouseReleaseTest : public CutsceneFixture {};

TEST_F(MouseReleaseTest, TopScreensPointerDecidesAndThePauseOverlayReleases) {
  QovInput* input = qov->input;
  ASSERT_NE(input, nullptr);
  frame();
  EXPECT_TRUE(input->bReleaseMouseAtEdge) << "a menu screen shows its pointer";

  auto* play = new Context;
  play->bPointerVisible = 0;
  play->bDeleteWhenDone = 1;
  root->addContext(play);
  frame();
  EXPECT_FALSE(input->bReleaseMouseAtEdge) << "a screen of play keeps the mouse";

  auto* pause = new ContextPause;
  play->appendChild(pause);
  frame();
  EXPECT_TRUE(input->bReleaseMouseAtEdge) << "the pause overlay lets it go";
  play->removeChild(pause);
  delete pause;
  frame();
  EXPECT_FALSE(input->bReleaseMouseAtEdge) << "and play takes it back";

  play->bDone = 1;
  frame();
  EXPECT_TRUE(input->bReleaseMouseAtEdge);
}
