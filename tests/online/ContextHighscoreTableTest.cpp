/*
 * Clicks through the high score options page at fixed positions and checks where each click leads.
 * Reset goes through a message box, upload opens the wizard or the upload screen depending on the
 * wizard flag, and the link stores an address and asks the program to quit. The fixture puts one
 * known row into the table, so a cleared table can be told from an untouched one.
 */
#include "online/ContextHighscoreTable.h"

#include <gtest/gtest.h>

#include "frontend/ContextMessageBox.h"
#include "frontend/MenuItemButton.h"
#include "online/ContextHighscoreUpload.h"
#include "online/ContextNetTest.h"
#include "support/OnlineScreenFixture.h"

namespace {

class ContextHighscoreTableTest : public OnlineScreenFixture {
protected:
  ContextHighscoreTableTest() {
    app->hstRecord->insertHighScore("Ace", 900000, 50, 2, true);
    // Starts at a valid row, so the -1 expected after a reset is a real change.
    app->profileManager->newestHighScoreRow = 0;
  }
  // Counts by name and not by length, so rows that do not belong to the test are ignored.
  int filledRows() const {
    int n = 0;
    for (const HighScoreRow& row : app->hstRecord->highScores) n += row.getName() == "Ace";
    return n;
  }
};

TEST_F(ContextHighscoreTableTest, ResetAsksFirstAndOnlyAYesClearsTheTable) {
  ContextHighscoreTable* page = open(new ContextHighscoreTable);
  // Answer 1 presses the second button, which must change nothing; answer 0 presses the first,
  // which clears. The refusal has to come first, as both passes expect the row to be there when
  // the box opens.
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    clickAt(0.0f, -50.0f);
    ContextMessageBox* box = dynamic_cast<ContextMessageBox*>(root->getTopContext());
    ASSERT_NE(box, nullptr) << "a click on reset first asks";
    EXPECT_EQ(filledRows(), 1);
    MenuItemButton* button = answer == 0 ? box->pFirstButton : box->pSecondButton;
    clickAt(button->position.x, button->position.y);
    frames(2);
    EXPECT_EQ(root->getTopContext(), static_cast<Context*>(page));
  }
  EXPECT_EQ(filledRows(), 0);
  EXPECT_EQ(app->profileManager->newestHighScoreRow, -1) << "no row is highlighted any more";
  EXPECT_TRUE(takeSound(beepSound));
}

TEST_F(ContextHighscoreTableTest, UploadGoesThroughTheWizardUntilItWasCompleted) {
  ContextHighscoreTable* page = open(new ContextHighscoreTable);
  for (uint8_t bWizardDone : {0, 1}) {
    SCOPED_TRACE(int(bWizardDone));
    app->hstRecord->bNetWizardDone = bWizardDone;
    clickAt(0.0f, 50.0f);
    frame();
    Context* top = root->getTopContext();
    EXPECT_EQ(dynamic_cast<ContextNetTest*>(top) != nullptr, bWizardDone == 0);
    EXPECT_EQ(dynamic_cast<ContextHighscoreUpload*>(top) != nullptr, bWizardDone == 1);
    EXPECT_FALSE(top->bDone);
    // Closes whichever screen was opened, so the second pass clicks on the options page again.
    top->bDone = 1;
    frame();
    EXPECT_EQ(root->getTopContext(), static_cast<Context*>(page)) << "the options page stays below";
  }
  EXPECT_EQ(filledRows(), 1);
}

TEST_F(ContextHighscoreTableTest, TheWorldWideLinkEndsTheProgramWithTheTablesAddress) {
  // The host is set before the page opens, and the stored address must be built from it, port
  // included.
  useWebHost("scores.test:8080");
  open(new ContextHighscoreTable);
  clickAt(0.0f, 100.0f);
  EXPECT_EQ(app->exitUrl, "http://scores.test:8080/qz5/highscoretable.php");
  EXPECT_TRUE(root->quitRequested);
}

TEST_F(ContextHighscoreTableTest, OkClosesThePage) {
  ContextHighscoreTable* page = open(new ContextHighscoreTable);
  EXPECT_EQ(root->getTopContext(), static_cast<Context*>(page));
  clickAt(0.0f, kButtonY);
  frame();
  EXPECT_EQ(root->getTopContext(), screen);
}

}  // namespace
