/*
 * Exercises the player list: which row a point hits, when Add and Delete are enabled, and what
 * choosing, adding and deleting do to the profile records. Clicks go to fixed positions, and the
 * result is read from the profile manager and from the stored file. Deleting goes through a
 * message box and happens only after its first button is pressed.
 */
#include "frontend/ContextProfileSelect.h"

#include <gtest/gtest.h>

#include "frontend/ContextMessageBox.h"
#include "frontend/ContextProfileName.h"
#include "frontend/MenuItemButton.h"
#include "support/MenuScreenFixture.h"
#include "support/RecordFiles.h"
#include "support/UserFiles.h"

namespace {

class ContextProfileSelectTest : public MenuScreenFixture {};

TEST_F(ContextProfileSelectTest, AddAndDeleteFollowTheProfileCount) {
  const char* names[] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  const struct {
    int count;
    // Counts must rise from case to case, because the loop below only adds profiles. The last
    // profile cannot be deleted, and eight is the limit for adding.
    bool bAddDisabled, bDeleteDisabled;
  } cases[] = {{1, false, true}, {2, false, false}, {7, false, false}, {8, true, false}};
  for (const auto& c : cases) {
    for (int i = profiles().countProfiles(); i < c.count; ++i) profiles().createProfile(names[i]);
    auto* players = open(new ContextProfileSelect);
    EXPECT_EQ(players->pAddButton->bDisabled != 0, c.bAddDisabled) << c.count;
    EXPECT_EQ(players->pDeleteButton->bDisabled != 0, c.bDeleteDisabled) << c.count;
    players->bDone = 1;
    frame();
  }
}

// Rows are 30 high and run down from y = 150, with the lower edge belonging to the next row: 121
// gives 29 / 30, row 0, and 120 gives row 1. Eight rows end just above 150 - 240 = -90. In x, -150
// is inside and 150 is not. A row at or past the count gives -1.
TEST_F(ContextProfileSelectTest, RowsUnderThePointer) {
  const struct {
    float x, y;
    int count, row;
  } cases[] = {{0, 121, 1, 0},  {0, 120, 2, 1},    {0, 120, 1, -1}, {0, 150, 1, 0},   {0, 150.5f, 1, -1},
               {-150, 135, 1, 0}, {150, 135, 1, -1}, {149, 91, 2, 1}, {0, -89.5f, 8, 7}, {0, -90, 8, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(ContextProfileSelect::rowAt(c.x, c.y, c.count), c.row) << c.x << "," << c.y << " of " << c.count;
}

TEST_F(ContextProfileSelectTest, ClickingARowMakesItCurrent) {
  makeProfiles({"Ada", "Bob"});
  open(new ContextProfileSelect);
  // (150 - 110) / 30 is 1.33, so this is row 1, Bob.
  clickAt(0.0f, 110.0f);
  EXPECT_EQ(profiles().currentProfile, 1);
  EXPECT_NE(log().find("Changing profile to 'Bob'..."), std::string::npos);
  const std::vector<uint8_t> stored = storedRecord("QZ5.pro", ProfileManager::BODY_SIZE);
  ASSERT_FALSE(stored.empty());
  // The index of the current profile stands at offset 4 of the stored body.
  EXPECT_EQ(le32At(stored, 4), 1) << "the choice is on disk at once";
  clickAt(0.0f, 60.0f);  // below the rows
  EXPECT_EQ(profiles().currentProfile, 1);
}

TEST_F(ContextProfileSelectTest, AddOpensACancellableNameEntry) {
  makeProfiles({"Ada"});
  auto* players = open(new ContextProfileSelect);
  clickAt(-160.0f, -128.0f);
  auto* entry = topAs<ContextProfileName>();
  ASSERT_NE(entry, nullptr);
  key(SDL_SCANCODE_ESCAPE, true);
  key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(top(), players);
  // Cancelling the entry leaves no half-made profile behind.
  EXPECT_EQ(profiles().countProfiles(), 1);
}

TEST_F(ContextProfileSelectTest, DeleteRemovesTheCurrentProfileAfterYes) {
  makeProfiles({"Ada", "Bob"});
  // Bob is made current, so the name left at the end shows that the current profile went and not
  // the first.
  profiles().currentProfile = 1;
  auto* players = open(new ContextProfileSelect);
  clickAt(0.0f, -128.0f);
  auto* question = dynamic_cast<ContextMessageBox*>(top());
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(profiles().countProfiles(), 2) << "nothing before the answer";
  ASSERT_NE(question->pFirstButton, nullptr);
  // Copied before the click, since the box may be deleted once it is answered.
  const Vec3 yes = question->pFirstButton->position;
  clickAt(yes.x, yes.y);
  frames(2);
  EXPECT_EQ(top(), players);
  EXPECT_EQ(profiles().countProfiles(), 1);
  EXPECT_EQ(profiles().profiles[0].getName(), "Ada");
  // On disk at once, not only at exit.
  EXPECT_EQ(storedRecord("QZ5.pro", ProfileManager::BODY_SIZE), profiles().toBytes());
}

}  // namespace
