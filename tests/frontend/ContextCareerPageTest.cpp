/*
 * Checks the career texts and the three kinds of career page: statistics, unlockable switches and
 * medals. The page tests fill the current profile first, then open a page and look at its child
 * items, because the expected values come from that profile. Clicks use the positions at which the
 * items were checked, so a layout change must be carried over to the click coordinates.
 */
#include "frontend/ContextCareerPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/MedalsDisplay.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/ProfileManager.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextCareerPageTest : public OptionPageFixture {
protected:
  // Returned by reference, so changes made through it reach the profile that the pages read.
  ProfileData& ada() { return profiles().current(); }
  // The value column of the statistics page (labels at x - 5, values at x + 5).
  std::vector<std::string> statValues(ContextCareerPage* page) {
    std::vector<std::string> values;
    // Comparing floats exactly works here because 5.0 has an exact binary form. The values keep
    // the order of the page's children, which the expected lists rely on.
    for (TextLabel* label : childrenOf<TextLabel>(page))
      if (label->position.x == 5.0f) values.push_back(label->text);
    return values;
  }
};

TEST_F(ContextCareerPageTest, FormattersGiveTheCareerTexts) {
  const struct {
    int32_t low, high;
    const char* text;
  } scores[] = {{0, 0, "0"},
                {999999999, 0, "999,999,999"},
                {0, 1, "1,000,000,000"},
                {5000, 2, "2,000,005,000"},
                {1000000000, 1, "2,000,000,000"},  // an uncarried low part stays exact
                {2147483647, 3, "5,147,483,647"},
                {-1234, 0, "-1,234"}};
  // The text shows high * 1,000,000,000 + low, which can exceed 32 bits: 3 billions and
  // 2,147,483,647 give 5,147,483,647.
  for (const auto& s : scores) EXPECT_EQ(formatCareerScore(s.low, s.high), s.text) << s.low << " " << s.high;
  const struct {
    double seconds;
    const char* text;
  } times[] = {{0.0, "00:00:00"}, {3725.9, "01:02:05"}, {360000.0, "100:00:00"}, {-5.0, "00:00:00"},
               {std::nan(""), "00:00:00"}};
  // Seconds are cut, not rounded: 3725.9 is 1 hour, 2 minutes and 5.9 seconds, shown as 01:02:05.
  // Hours do not wrap at 24, and negative or NaN input counts as zero.
  for (const auto& t : times) EXPECT_EQ(formatPlayTime(t.seconds), t.text) << t.seconds;
  const struct {
    int32_t a, b;
    const char* text;
  } percentages[] = {{2, 3, "66.67%"}, {0, 0, "0.00%"}, {5, -1, "0.00%"}, {7, 7, "100.00%"}};
  // A second number of zero or less gives 0.00% instead of a division.
  for (const auto& p : percentages) EXPECT_EQ(formatPercentage(p.a, p.b), p.text) << p.a << "/" << p.b;
}

TEST_F(ContextCareerPageTest, StatisticsPageShowsElevenRowsFromTheProfile) {
  auto* fresh = open(new ContextCareerPage(ContextCareerPage::PAGE_STATISTICS));
  const std::vector<std::string> zero = {"0", "00:00:00", "0", "0", "0", "0", "0.00%", "0.00%", "0.00%", "0.00%",
                                         "0.00%"};
  EXPECT_EQ(statValues(fresh), zero);
  // The first page is finished before the profile changes, so the values checked below come from a
  // page opened afterwards.
  fresh->bDone = 1;
  frame();
  CareerStats& s = ada().careerStats;
  s.score = 5000;
  s.scoreBillions = 2;
  s.playTime = 3725.9;
  s.missionsFlown = 12345;
  s.missionsCompleted = 3;
  s.missilesUsed = 1000;
  s.livesLost = 7;
  s.shotsFired = 3;
  s.shotsImpacted = 2;
  s.powerupsSpawned = 4;
  s.powerupsCollected = 1;
  s.foodSpawned = 8;
  s.foodCollected = 8;
  // Collected without any spawned would divide by zero, so this row must read 0.00%. The other
  // pairs give different ratios, such as 2/3 and 150/200, so swapped rows would be noticed.
  s.coinsSpawned = 0;
  s.coinsCollected = 3;
  s.enemiesSpawned = 200;
  s.enemiesKilled = 150;
  auto* page = open(new ContextCareerPage(ContextCareerPage::PAGE_STATISTICS));
  const std::vector<std::string> expected = {"2,000,005,000", "01:02:05", "12,345", "3",      "1,000", "7",
                                             "66.67%",        "25.00%",   "100.00%", "0.00%", "75.00%"};
  EXPECT_EQ(statValues(page), expected);
  const std::vector<std::string> labels = labelTexts(page);
  // The label is looked up through the language table, so the check holds whatever the wording is.
  EXPECT_NE(std::find(labels.begin(), labels.end(), qov->language->get(TextId::STATKILLRATIO)), labels.end());
}

// A locked feature's switch is disabled with the locked hint; an unlocked one toggles Off/On.
TEST_F(ContextCareerPageTest, UnlockableSwitchesFollowTheUnlockedFlags) {
  // Only one feature is unlocked, so the loop sees both states, and a wrong index would disable
  // the wrong row.
  ada().unlocked[4] = 1;
  auto* page = open(new ContextCareerPage(ContextCareerPage::PAGE_UNLOCKABLES));
  const std::vector<MenuItemTextSelector*> items = childrenOf<MenuItemTextSelector>(page);
  ASSERT_EQ(items.size(), size_t(ProfileData::UNLOCKABLE_COUNT));
  for (int i = 0; i < ProfileData::UNLOCKABLE_COUNT; ++i) {
    EXPECT_EQ(items[i]->bDisabled, i == 4 ? 0 : 1) << i;
    // The switch points into the profile itself, so a click changes the stored setting with no
    // copying back.
    EXPECT_EQ(items[i]->value, &ada().unlockableEnabled[i]);
    EXPECT_EQ(items[i]->position.y, 150.0f - 50.0f * float(i));
    EXPECT_EQ(items[i]->disabledHint, qov->language->get(TextId::FEATURELOCKED));
    EXPECT_EQ(items[i]->baseTextId, int32_t(TextId::OFF));
  }
  // 128 wide at x = 64: the arrows 40 from the centre.
  clickAt(64.0f + 40.0f, 150.0f);
  // Row 0 is still locked, so the click on its arrow must leave the setting alone.
  EXPECT_EQ(ada().unlockableEnabled[0], 0) << "locked";
  // Row 4 lies at 150 - 50 * 4 = -50. The right arrow turns it on, the left one off again.
  clickAt(64.0f + 40.0f, -50.0f);
  EXPECT_EQ(ada().unlockableEnabled[4], 1);
  clickAt(64.0f - 40.0f, -50.0f);
  EXPECT_EQ(ada().unlockableEnabled[4], 0);
}

TEST_F(ContextCareerPageTest, MedalsPageShowsEveryMedalWithItsCount) {
  // The counts differ from medal to medal, so a mix-up shows; medal 3 has none and must still
  // appear.
  for (int k = 0; k < ProfileData::MEDAL_COUNT; ++k) ada().medalCount[k] = k == 3 ? 0 : k + 1;
  auto* page = open(new ContextCareerPage(ContextCareerPage::PAGE_MEDALS));
  const std::vector<MedalsDisplay*> medals = childrenOf<MedalsDisplay>(page);
  ASSERT_EQ(medals.size(), size_t(MedalsDisplay::MEDAL_COUNT));
  // The order in which the page holds its medals. Positions are listed by medal number, so they
  // are looked up with k, not with i: the first child is medal 10, at (120, 75).
  const int order[] = {10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float positions[13][2] = {{-320, -100}, {-250, -100}, {0, -60},    {280, -160}, {-260, 50},
                                  {275, 30},    {270, 200},   {-260, 200}, {130, -115}, {-130, -115},
                                  {120, 75},    {-120, 75},   {0, 120}};
  for (size_t i = 0; i < medals.size(); ++i) {
    const int k = order[i];
    EXPECT_EQ(medals[i]->medalIndex, k);
    EXPECT_EQ(medals[i]->count, ada().medalCount[k]) << k;
    EXPECT_EQ(medals[i]->position.x, positions[k][0]) << k;
    EXPECT_EQ(medals[i]->position.y, positions[k][1]) << k;
  }
  // A click at this spot closes the page, which leaves the screen beneath it on top.
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
}

}  // namespace
