/*
 * Checks the behaviour that menu items share: the hover glow, clicks, the confirmation question,
 * the back button and the caption placement. Input is simulated and takes effect in frames, where
 * an item updates its hover state, turns a press into a click flag and draws itself. wasClicked
 * reads that flag and clears it, so the order of the calls matters in these tests. Questions open
 * as a context on top of the screen and hand their answer back through the button's confirmAnswer.
 */
#include "frontend/MenuItem.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ErrorManager.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemButton.h"
#include "language/TextKeys.h"
#include "support/WidgetFixture.h"

namespace {

class MenuItemTest : public WidgetFixture {
protected:
  // Pointer far from every item placed at the origin.
  void pointAway() { pointAt(300.0f, 250.0f); }
};

TEST_F(MenuItemTest, HoverGlowComesAndGoesInAQuarterSecond) {
  MenuItem* item = add(new MenuItem(0, 0, 0, "caption", "hint"));
  pointAway();
  EXPECT_EQ(item->colourCurrent, item->colourNormal);
  pointAt(0, 0);
  frame(0.1);
  EXPECT_TRUE(item->bHovered);
  // The glow rises by 4 per second. pointAt already ran a frame of 1/60 second, and the 0.1 second
  // frame adds 0.4, which makes about 0.467.
  double expected = 4.0 / 60.0 + 0.4;
  EXPECT_NEAR(item->highlight, expected, 1e-9);
  EXPECT_EQ(item->colourCurrent, lerpColor(item->colourNormal, item->colourHover, float(expected)));
  frame(0.25);
  EXPECT_EQ(item->highlight, 1.0);
  EXPECT_EQ(item->colourCurrent, item->colourHover);

  pointAway();
  EXPECT_FALSE(item->bHovered);
  // Moving the pointer away runs one frame as well, so the glow has already lost 4/60.
  EXPECT_NEAR(item->highlight, 1.0 - 4.0 / 60.0, 1e-9);
  frame(0.25);
  EXPECT_EQ(item->highlight, 0.0);
  EXPECT_EQ(item->colourCurrent, item->colourNormal);

  item->bSelected = 1;
  frame(0.25);
  EXPECT_TRUE(item->bHovered) << "a selected item counts as hovered wherever the pointer is";
  EXPECT_EQ(item->highlight, 1.0);

  item->bDisabled = 1;
  frame();
  EXPECT_EQ(item->colourCurrent, item->colourDisabled);
}

TEST_F(MenuItemTest, ButtonClicksOnThePressOnceAndNeverOnTheRelease) {
  MenuItemButton* button = add(new MenuItemButton(0, 0, 0, "go", ""));
  pointAt(0, 0);
  mouseButton(true);
  EXPECT_TRUE(takeClickSound());
  EXPECT_TRUE(button->wasClicked());
  EXPECT_FALSE(button->wasClicked()) << "wasClicked clears the click";
  frames(3);
  mouseButton(false);
  EXPECT_FALSE(button->wasClicked()) << "holding and releasing add no click";
  EXPECT_FALSE(takeClickSound());

  // Pressed elsewhere, then moved onto the button while held: no click.
  pointAway();
  mouseButton(true);
  // The button is still down when the pointer arrives. A click needs the moment of pressing to
  // fall on the item, not just a held button over it.
  pointAt(0, 0);
  frames(2);
  EXPECT_FALSE(button->wasClicked());
  mouseButton(false);
}

TEST_F(MenuItemTest, DisabledButtonIgnoresPressesButDeliversAPendingYes) {
  MenuItemButton* button = add(new MenuItemButton(0, 0, 0, "go", ""));
  button->bDisabled = 1;
  pointAt(0, 0);
  click();
  EXPECT_FALSE(button->wasClicked());
  // 0 stands for yes, 1 for no and -1 for no answer waiting. A yes becomes a click in the next
  // frame even on a disabled item, and is then reset to -1 so that it counts once.
  button->confirmAnswer = 0;
  frame();
  EXPECT_TRUE(button->wasClicked());
  EXPECT_EQ(button->confirmAnswer, -1);
}

TEST_F(MenuItemTest, ConfirmationAsksFirstAndClicksOnlyOnYes) {
  struct Case {
    bool yes;
    // A yes is used up and leaves -1 behind, while a no stays as 1 and produces no click.
    int answerAfterBox;
    bool clicked;
  };
  for (const Case& c : {Case{true, -1, true}, Case{false, 1, false}}) {
    MenuItemButton* button = add(new MenuItemButton(0, -200, 0, "reset", ""));
    button->confirmQuestion = qov->language->get(TextId::CONFIRM);
    pointAt(0, -200);
    click();
    EXPECT_FALSE(button->wasClicked()) << "the press only opens the question";
    // The question is a context above the screen, so it is the top one as long as it is open.
    ContextMessageBox* box = dynamic_cast<ContextMessageBox*>(root->getTopContext());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, qov->language->get(TextId::CONFIRM));
    ASSERT_NE(box->pSecondButton, nullptr);
    EXPECT_EQ(box->pFirstButton->caption, qov->language->get(TextId::YES));
    EXPECT_EQ(box->pSecondButton->caption, qov->language->get(TextId::NO));
    EXPECT_EQ(button->confirmAnswer, -1);

    MenuItemButton* answer = c.yes ? box->pFirstButton : box->pSecondButton;
    pointAt(answer->position.x, answer->position.y);
    click();
    // The box must first close, then the button below can pick up the answer, so frames have to
    // pass before the checks.
    frames(2);
    EXPECT_EQ(root->getTopContext(), screen) << "the box closes on its button";
    EXPECT_EQ(button->confirmAnswer, c.answerAfterBox) << c.yes;
    EXPECT_EQ(button->wasClicked(), c.clicked) << c.yes;
    button->bDead = 1;
    pointAt(300, 250);
  }
}

TEST_F(MenuItemTest, BackButtonClosesOnlyTheTopMostScreen) {
  MenuItemBack* lower = add(new MenuItemBack(0, 0, 0, "back", ""));
  Context* upper = new Context;
  root->addContext(upper);
  MenuItemBack* back = new MenuItemBack(0, 0, 0, "back", "");
  upper->appendChild(back);
  frame();
  // Called directly because both back items stand at the origin and a pointer press could not
  // single out the lower one.
  lower->onClick();
  EXPECT_TRUE(upper->bDone) << "the top screen closes, not the one the item stands on";
  EXPECT_FALSE(screen->bDone);
  frame();
  EXPECT_EQ(root->getTopContext(), screen);
  // The root has let go of the finished screen without deleting it, so the test still owns it.
  delete upper;

  pointAt(0, 0);
  click();
  EXPECT_TRUE(lower->wasClicked());
  EXPECT_TRUE(screen->bDone);
}

TEST_F(MenuItemTest, CaptionStandsWhereItsLocationSays) {
  // A 256 x 50 frame at the origin; caption "A" (an 8 x 16 white block) in colourNormal.
  struct Case {
    int location;
    float x, y;
  };
  // The frame's edges are at x = -128 and 128 and y = -25 and 25. Locations 4 and 6 are therefore
  // probed 9 pixels outside the left and right edge, 8 is probed 13 below the frame, and 5 in its
  // centre. The second probe, 20 lower, falls outside the 16-pixel glyph.
  const Case cases[] = {{4, -137, 0}, {5, 0, 0}, {6, 137, 0}, {8, 0, 38}};
  pointAway();
  for (const Case& c : cases) {
    MenuItem* item = add(new MenuItem(0, 0, 0, "A", ""));
    item->captionLocation = c.location;
    frame();
    EXPECT_EQ(pixelAt(c.x, c.y), 0x80C0FFu) << c.location;
    EXPECT_NE(pixelAt(c.x, c.y + 20), 0x80C0FFu) << c.location;
    item->bDead = 1;
    frame();
  }
}

TEST_F(MenuItemTest, InvalidCaptionLocationIsFatalOnFirstRender) {
  for (int location : {0, 7}) {
    MenuItem* item = add(new MenuItem(0, 0, 0, "A", ""));
    item->captionLocation = location;
    try {
      render();
      ADD_FAILURE() << "no fatal error for location " << location;
    } catch (const FatalError& error) {
      std::string text = error.what();
      EXPECT_NE(text.find("Invalid caption location."), std::string::npos) << text;
      EXPECT_NE(text.find("MenuItem::render"), std::string::npos) << text;
      // The reported line is compared literally, so the test fails as soon as the error gives
      // another number than 128.
      EXPECT_NE(text.find("Line: 128"), std::string::npos) << text;
    }
    // The exception leaves render with the scene still open. It is ended here so that the next
    // BeginScene finds none in progress.
    qov->pQovGraphics->dxDevice->EndScene();
    // Deleted before another frame is drawn, because drawing this item again would throw again.
    delete item;
  }
}

}  // namespace
