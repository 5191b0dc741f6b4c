/*
 * Checks how the credits scroller turns added lines into stacked labels, how a line fades on its
 * way from bottom to top, and how many labels the full credits make. The tests read the scroller's
 * own list of lines. In it a pair's shadow label comes just before its text label, so a position
 * in the list stands for a particular layer.
 */
#include "frontend/ContextScroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/TextLabel.h"
#include "support/WidgetFixture.h"

namespace {

class ContextScrollerTest : public WidgetFixture {
protected:
  ContextScroller* open() {
    ContextScroller* scroller = new ContextScroller;
    root->addContext(scroller);
    return scroller;
  }
  // Copies the list in its order; a snapshot goes stale once a frame removes a line, so take a new
  // one after ticking.
  static std::vector<TextLabel*> labels(ContextScroller* scroller) {
    std::vector<TextLabel*> result;
    for (BasicLink* node = scroller->lines->firstChild; node; node = node->next)
      result.push_back(static_cast<TextLabel*>(node));
    return result;
  }
};

TEST_F(ContextScrollerTest, LinesAreLayeredAndPairsStandAroundTheCentre) {
  ContextScroller* scroller = open();
  EXPECT_EQ(scroller->nextLineY, -268.0f);
  scroller->addLine("TITLE");
  EXPECT_EQ(labels(scroller).size(), 3u);
  EXPECT_FLOAT_EQ(scroller->nextLineY, -268.0f - 1.15f * 24.0f);
  scroller->addLinePair("left", "right");
  scroller->addLinePair("", "right");
  scroller->addLinePair("centred", "");
  // The title holds indices 0 to 2 and each pair adds a shadow and a text, so the texts are at 4,
  // 6 and 8.
  std::vector<TextLabel*> all = labels(scroller);
  ASSERT_EQ(all.size(), 9u) << "with detail on, every pair has a depth shadow";
  FontQuad* medium = all[3]->font;
  EXPECT_EQ(all[4]->text, "left      right");
  // Half of the six-space gap is measured with the left part, which puts the middle of the gap at
  // x = 0.
  EXPECT_EQ(all[4]->position.x, -float(medium->measureText("left   ", nullptr).width));
  EXPECT_EQ(all[4]->alignment, 18);
  EXPECT_EQ(all[3]->position.z, 5.0f);
  EXPECT_EQ(uint32_t(all[3]->color), 0xFF808080u);
  EXPECT_EQ(all[6]->text, "      right");
  EXPECT_EQ(all[6]->position.x, -float(medium->measureText("   ", nullptr).width)) << "the gap stays";
  EXPECT_EQ(all[8]->text, "centred");
  EXPECT_EQ(all[8]->alignment, 4);
  EXPECT_EQ(all[8]->position.x, 0.0f);
}

TEST_F(ContextScrollerTest, LineFadesInAtTheBottomOutAtTheTopAndIsRemoved) {
  ContextScroller* scroller = open();
  scroller->addLinePair("credit", "");
  frame();
  TextLabel* label = labels(scroller).back();
  EXPECT_TRUE(label->bHidden) << "a new line starts transparent, 32 pixels above the bottom";
  bool sawHalf = false, sawFull = false, sawFadeOut = false;
  for (int i = 0; i < 2000 && scroller->lines->firstChild; ++i) {
    frame(0.1);
    // This frame may have removed the only line, and back() on an empty vector is undefined.
    if (!scroller->lines->firstChild) break;
    label = labels(scroller).back();
    float y = label->position.y;
    int alpha = label->color.getA();
    // The fade-in runs 128 pixels, from -268 to -140, so -204 is half way; 2 pixels off changes
    // alpha by about 4, within the tolerance of 5.
    if (std::fabs(y + 204.0f) <= 2.0f) {
      EXPECT_NEAR(alpha, 127, 5) << y;
      sawHalf = true;
    }
    if (y >= -140.0f && y <= 172.0f) {
      EXPECT_EQ(alpha, 255) << y;
      sawFull = true;
    }
    if (y > 236.0f && y < 300.0f) {
      EXPECT_LT(alpha, 255) << y;
      sawFadeOut = true;
    }
    EXPECT_LE(y, 366.0f) << "removed once 64 pixels above the top";
  }
  EXPECT_TRUE(sawHalf && sawFull && sawFadeOut);
  EXPECT_EQ(scroller->lines->firstChild, nullptr);
}

TEST_F(ContextScrollerTest, CreditsFillTheScroller) {
  ContextScroller* scroller = open();
  scroller->addCredits();
  // The heading, 16 pairs up to "CREDITS10B1" and 43 names after it, each pair two labels.
  EXPECT_EQ(labels(scroller).size(), 3u + 2u * (16u + 43u));
}

}  // namespace
