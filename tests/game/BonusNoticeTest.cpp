// Bonus notices slide in from the screen edge in half a second and rest at their base; on the
// extra local client of a two-player game they are mirrored and come in from the right.
#include <gtest/gtest.h>

#include "game/BonusNotice.h"
#include "support/GameFixture.h"

namespace {

class BonusNoticeTest : public GameFixture {};

TEST_F(BonusNoticeTest, SlidesInFromItsSideAndRests) {
  struct Case {
    bool bExtraLocalClient;
    float side;
  } cases[] = {{false, 1.0f}, {true, -1.0f}};
  for (const Case& k : cases) {
    client->bExtraLocalClient = k.bExtraLocalClient;
    withRole(client, [&] {
      BonusNotice notice("Multi-kill", "400", 0x800080FF);
      EXPECT_EQ(notice.color, 0x800080FFu);
      notice.basePosition = Vec3(-300.0f, 100.0f, 0.0f);
      notice.tick(0.0, 0.0);
      // "hud:4" is 200 wide: the whole banner starts beyond the edge.
      EXPECT_FLOAT_EQ(notice.position.x, -300.0f - 200.0f * k.side);
      EXPECT_EQ(notice.scale, Vec3(k.side, 1.0f, 1.0f));
      notice.tick(0.0, 0.25);
      EXPECT_FLOAT_EQ(notice.position.x, -300.0f - 50.0f * k.side);  // ease-out: 3/4 of the way
      notice.tick(0.0, 0.25);
      EXPECT_FLOAT_EQ(notice.position.x, -300.0f);
      notice.basePosition.y = 60.0f;  // the HUD restacks it
      notice.tick(0.0, 5.0);
      EXPECT_EQ(notice.position, Vec3(-300.0f, 60.0f, 0.0f));
    });
  }
}

}  // namespace
