// The hint under the main menu's greeting ("Cliquez ici pour changer de joueur.") in French at
// 800 x 600 on the real archive: a click where its pixels stand, at its middle and near both of
// its ends (beyond the greeting's sides), opens the players screen as a click on the greeting
// does; and the drawn pointer's tip stands where the click lands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScreensFixture.h"
#include "frontend/ContextMain.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextProfileSelect.h"
#include "frontend/CurrentPlayerWidget.h"
#include "frontend/MousePointer.h"
#include "frontend/ProfileManager.h"
#include "graphics/TextLabel.h"
#include "input/QovInput.h"

namespace {

constexpr double kHintMenuFrame = 1.0 / 30.0;

class ChangePlayersHintPictureTest : public ::testing::Test {
protected:
  ChangePlayersHintPictureTest() : screens(Language::FRENCH) {}

  // Puts the pointer on the middle of a back-buffer pixel (top-left origin) and runs a frame.
  void pointAtPixel(int x, int y) {
    qov->input->pointer = Vec3(float(x) + 0.5f, float(qov->pQovGraphics->screenHeight - y) - 0.5f, 0.0f);
    screens.frame(kHintMenuFrame);
  }
  // The left mouse button goes down for one frame, then up again.
  void click() {
    qov->input->prevMouseState = {};
    qov->input->mouseState = {};
    qov->input->mouseState.rgbButtons[0] = 0x80;
    screens.frame(kHintMenuFrame);
    qov->input->prevMouseState = qov->input->mouseState;
    qov->input->mouseState = {};
    screens.frame(kHintMenuFrame);
  }

  ScreensFixture screens;
};

TEST_F(ChangePlayersHintPictureTest, AClickWhereTheHintStandsOpensThePlayersScreen) {
  ASSERT_TRUE(screens.bLoaded);
  ASSERT_EQ(qov->pQovGraphics->screenWidth, 800);
  screens.app->profileManager->createProfile("Ada");
  auto* menu = new ContextMain;
  screens.root->addContext(menu);
  for (int i = 0; i < 3; ++i) screens.frame(kHintMenuFrame);
  CurrentPlayerWidget* widget = nullptr;
  for (BasicLink* link = menu->firstChild; link && !widget; link = link->next)
    widget = dynamic_cast<CurrentPlayerWidget*>(QovBase::fromLink(link));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->hint->text, "Cliquez ici pour changer de joueur.");

  MousePointer* pointer = screens.root->mousePointer;
  ASSERT_NE(pointer, nullptr);
  pointAtPixel(20, 20);  // away from the widget
  auto with = screens.draw();
  widget->hint->bHidden = 1;
  auto without = screens.draw();
  widget->hint->bHidden = 0;
  const DrawnBox hint = differingPixels(*with, *without);
  ASSERT_GT(hint.width(), 210) << "the hint is drawn, its ends beyond the greeting's 200";
  const int middleY = (hint.top + hint.bottom) / 2;
  for (const int x : {hint.left + 3, (hint.left + hint.right) / 2, hint.right - 3}) {
    SCOPED_TRACE(x);
    pointAtPixel(x, middleY);
    EXPECT_NEAR(menu->pointer.x, float(x) + 0.5f - 400.0f, 1.0f);
    EXPECT_NEAR(menu->pointer.y, 300.0f - float(middleY) - 0.5f, 1.0f);
    EXPECT_EQ(widget->greeting->color, UColor(CurrentPlayerWidget::COLOUR_HOVER)) << "the widget shows it reacts";
    // The arrow's tip: the top-left corner of the pointer's pixels.
    auto withPointer = screens.draw();
    pointer->bHidden = 1;
    auto withoutPointer = screens.draw();
    pointer->bHidden = 0;
    const DrawnBox arrow = differingPixels(*withPointer, *withoutPointer);
    EXPECT_LE(std::abs(arrow.left - x), 2) << "tip x " << arrow.left;
    EXPECT_LE(std::abs(arrow.top - middleY), 2) << "tip y " << arrow.top;

    click();
    auto* players = dynamic_cast<ContextProfileSelect*>(screens.root->getTopContext());
    ASSERT_NE(players, nullptr) << "the players screen opens";
    players->bDone = 1;
    for (int i = 0; i < 2; ++i) screens.frame(kHintMenuFrame);
    ASSERT_EQ(screens.root->getTopContext(), menu);
  }
}

}  // namespace
