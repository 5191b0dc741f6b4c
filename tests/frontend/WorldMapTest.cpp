#include "frontend/WorldMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/WidgetFixture.h"

namespace {

using WorldMapTest = WidgetFixture;

TEST_F(WorldMapTest, PinLandsWhereTheDirectionPoints) {
  // A 200 x 100 map. At the poles the longitude means nothing: only y is checked there.
  struct Case {
    float mapX, mapY, scale;
    float x, y, z;
    float pinX, pinY;
    bool pole = false;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0, -1, 0, 0},          // the default direction: the map's centre
      {0, 0, 1, 1, 0, 0, 50, 0},          // longitude pi/2: a quarter of the width right
      {0, 0, 1, -1, 0, 0, -50, 0},
      {0, 0, 1, 0, 1, 0, 0, 50, true},        // straight up: the top edge
      {0, 0, 1, 0, -1, 0, 0, -50, true},
      {0, 0, 1, 0, 1.0001f, 0, 0, 50, true},  // slightly past the pole: still the top edge
      {10, 20, 2, 1, 0, 0, 110, 20},      // scaled and moved map
  };
  for (const Case& c : cases) {
    WorldMap* map = add(new WorldMap(c.mapX, c.mapY, 0, c.scale, 1));
    map->placePushpin(c.x, c.y, c.z);
    if (!c.pole) {
      EXPECT_NEAR(map->pushpin->position.x, c.pinX, 1e-3) << c.x << "," << c.y << "," << c.z;
    }
    EXPECT_NEAR(map->pushpin->position.y, c.pinY, 1e-3) << c.x << "," << c.y << "," << c.z;
    map->bDead = 1;
  }
  WorldMap* map = add(new WorldMap(0, 0, 0, 1, 0));
  map->placePushpin(0, 0, 1);
  EXPECT_NEAR(std::fabs(map->pushpin->position.x), 100.0f, 1e-3) << "behind: the left or right edge";
}

TEST_F(WorldMapTest, MissingPinFrameIsFatal) {
  EXPECT_THROW(new WorldMap(0, 0, 0, 1, 2), FatalError);
}

}  // namespace
