#include "frontend/ContextCountryMap.h"

#include <gtest/gtest.h>

#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCountry.h"
#include "frontend/WorldMap.h"
#include "support/OptionPageFixture.h"

namespace {

// The fixture's map picture is 200 x 100 at the centre: longitude runs -180..180 over x -100..100
// and latitude -90..90 over y -50..50.
class ContextCountryMapTest : public OptionPageFixture {
protected:
  Vec3 location() { return Vec3(settings().location[0], settings().location[1], settings().location[2]); }
};

TEST_F(ContextCountryMapTest, FinishWaitsForALocationAndCompletesTheWizard) {
  ContextCountryMap* page = open(new ContextCountryMap);
  frame();
  EXPECT_TRUE(page->finishButton->bDisabled) << "a new record is at longitude 0, latitude 0";
  clickAt(300.0f, -250.0f);
  EXPECT_EQ(top(), page);
  EXPECT_EQ(settings().bNetWizardDone, 0);
  // A quarter turn east and half way north.
  clickAt(50.0f, 25.0f);
  frame();
  EXPECT_NEAR(settings().location[0], 0.7071f, 0.03f);
  EXPECT_NEAR(settings().location[1], 0.7071f, 0.03f);
  EXPECT_NEAR(settings().location[2], 0.0f, 0.03f);
  EXPECT_EQ(settings().countryIndex, 0) << "the map leaves the country alone";
  EXPECT_NEAR(page->worldMap->pushpin->position.x, 50.0f, 1.5f);
  EXPECT_NEAR(page->worldMap->pushpin->position.y, 25.0f, 1.5f);
  EXPECT_FALSE(page->finishButton->bDisabled);
  pressAt(300.0f, -250.0f);
  EXPECT_TRUE(page->bDone);
  EXPECT_EQ(settings().bNetWizardDone, 1);
  // The wizard's result is on disk at once, not only at a clean exit.
  HstRecord stored;
  EXPECT_EQ(stored.bNetWizardDone, 1);
  EXPECT_NEAR(stored.location[0], 0.7071f, 0.03f);
}

TEST_F(ContextCountryMapTest, CrosshairReplacesThePointerOverTheMap) {
  ContextCountryMap* page = open(new ContextCountryMap);
  const struct {
    float x, y;
    bool inside;
  } points[] = {{0.0f, 0.0f, true}, {-90.0f, 40.0f, true}, {0.0f, 200.0f, false}, {150.0f, 0.0f, false}};
  for (const auto& p : points) {
    pointAt(p.x, p.y);
    EXPECT_EQ(page->crosshair->bHidden, !p.inside) << p.x << " " << p.y;
    EXPECT_EQ(page->bPointerVisible, !p.inside) << p.x << " " << p.y;
    if (p.inside) {
      EXPECT_NEAR(page->crosshair->position.x, p.x, 1.0f);
      EXPECT_NEAR(page->crosshair->position.y, p.y, 1.0f);
    }
  }
}

// Choosing a country moves the pin to the country's location; cancel keeps what was chosen.
TEST_F(ContextCountryMapTest, CountryItemMovesThePinAndCancelKeepsTheChoice) {
  ContextCountryMap* page = open(new ContextCountryMap);
  const float itemY = 300.0f - 80.0f;
  clickAt(256.0f - 24.0f, itemY);  // one step up from "--": "AD", 42.51 N, 1.53 E
  frame();
  EXPECT_EQ(std::string(settings().countryCode, 2), "AD");
  EXPECT_NEAR(page->worldMap->pushpin->position.x, 100.0f * 1.53f / 180.0f, 1.0f);
  EXPECT_NEAR(page->worldMap->pushpin->position.y, 50.0f * 42.51f / 90.0f, 1.0f);
  EXPECT_FALSE(page->finishButton->bDisabled);
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  EXPECT_EQ(settings().bNetWizardDone, 0);
  EXPECT_EQ(std::string(settings().countryCode, 2), "AD");
}

}  // namespace
