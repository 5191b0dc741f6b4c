/*
 * Runs the credits in half second frames: still open after 246 of them (123 s), closed after three
 * more (124.5 s).
 */
#include "frontend/ContextCredits.h"

#include <gtest/gtest.h>

#include "support/MenuScreenFixture.h"

namespace {

class ContextCreditsTest : public MenuScreenFixture {};

TEST_F(ContextCreditsTest, CreditsCloseThemselvesAfter124Seconds) {
  auto* credits = open(new ContextCredits);
  ASSERT_NE(credits->scroller, nullptr);
  frames(246, 0.5);
  EXPECT_EQ(top(), credits) << credits->time;
  frames(3, 0.5);
  EXPECT_EQ(top(), screen);
}

}  // namespace
