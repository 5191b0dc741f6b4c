#include "frontend/ContextNetConfig.h"

#include <gtest/gtest.h>

#include "frontend/ContextCountryMap.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemSpinner.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextNetConfigTest : public OptionPageFixture {
protected:
  // The connection item at (0, 100), 256 wide: arrows 104 from the centre.
  void stepConnection(float direction) { clickAt(104.0f * direction, 100.0f); }
};

// Every change of the connection type resets the maximum players to that type's limit, also
// when the type goes down.
TEST_F(ContextNetConfigTest, ConnectionTypeSetsThePlayerLimit) {
  ContextNetConfig* page = open(new ContextNetConfig);
  ASSERT_EQ(settings().connectionType, 0);
  EXPECT_EQ(settings().maxPlayers, 2);
  EXPECT_EQ(page->pMaxPlayersItem->maximum, 2) << "Dial-up offers only 2";
  const struct {
    float direction;
    int32_t type, players;
  } steps[] = {{+1, 1, 2}, {+1, 2, 3}, {+1, 3, 4}, {+1, 3, 4}, {-1, 2, 3}, {-1, 1, 2}};
  for (const auto& s : steps) {
    stepConnection(s.direction);
    EXPECT_EQ(settings().connectionType, s.type);
    EXPECT_EQ(settings().maxPlayers, s.players) << s.type;
    EXPECT_EQ(page->pMaxPlayersItem->maximum, s.players) << s.type;
  }
  // The players item cannot pass the limit.
  clickAt(104.0f, 50.0f);
  EXPECT_EQ(settings().maxPlayers, 2);
}

TEST_F(ContextNetConfigTest, OpeningThePageAppliesTheStoredTypesLimit) {
  settings().connectionType = 3;
  settings().maxPlayers = 3;
  open(new ContextNetConfig);
  EXPECT_EQ(settings().maxPlayers, 4);
}

TEST_F(ContextNetConfigTest, NextOpensTheWorldMapAndCancelLeavesTheWizard) {
  ContextNetConfig* page = open(new ContextNetConfig);
  pressAt(300.0f, -250.0f);
  EXPECT_TRUE(page->bDone);
  mouseButton(false);
  EXPECT_NE(topAs<ContextCountryMap>(), nullptr);
  top()->bDone = 1;
  frame();
  EXPECT_EQ(top(), screen);
  open(new ContextNetConfig);
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  EXPECT_EQ(settings().bNetWizardDone, 0);
}

}  // namespace
