/*
 * Checks how a medal is drawn from its win count: the number of stacked copies, the dimming of an
 * unwon medal, and the growth under the pointer. The fixture's frames advance time by a given
 * number of seconds, so an animation can be examined halfway and after its end.
 */
#include "frontend/MedalsDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "language/TextKeys.h"
#include "support/WidgetFixture.h"

namespace {

using MedalsDisplayTest = WidgetFixture;

std::vector<Renderable*> copiesOf(MedalsDisplay* medal) {
  std::vector<Renderable*> copies;
  for (BasicLink* node = medal->firstChild; node; node = node->next) copies.push_back(static_cast<Renderable*>(node));
  return copies;
}

TEST_F(MedalsDisplayTest, StacksUpToThreeDarkerSmallerCopiesBehindTheFirst) {
  struct Case {
    int count;
    size_t copies;
  };
  // A count of 0 still gives one copy, which is the one that gets dimmed, and 7 is capped at
  // three.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{7, 3}}) {
    MedalsDisplay* medal = add(new MedalsDisplay(4, 0, 0, 0, c.count));
    EXPECT_EQ(copiesOf(medal).size(), c.copies) << c.count;
    EXPECT_EQ(medal->name, qov->language->get(TextId::MEDALPLANET90KILLRATIO));
    EXPECT_EQ(medal->hint, qov->language->get(TextId::MEDALPLANET90KILLRATIOHINT));
    medal->bDead = 1;
  }
  MedalsDisplay* medal = add(new MedalsDisplay(0, 0, 0, 0, 7));
  float r = medal->radius;
  EXPECT_NEAR(r, std::sqrt(2.0f) * 32.0f, 0.01f);
  std::vector<Renderable*> copies = copiesOf(medal);  // drawn in list order: copy 0 last, on top
  // The grey levels are 0x66, 0xB2 and 0xFF, about 40, 70 and 100 percent, so the stack brightens
  // towards the front.
  EXPECT_EQ(uint32_t(copies[0]->color), 0xFF666666u);
  EXPECT_EQ(copies[0]->scale.x, 0.5f);
  EXPECT_EQ(copies[0]->position.x, -r / 4);
  EXPECT_EQ(copies[0]->position.y, -r / 8);
  EXPECT_EQ(uint32_t(copies[1]->color), 0xFFB2B2B2u);
  EXPECT_EQ(copies[1]->position.x, r / 4);
  EXPECT_EQ(copies[1]->position.y, -r / 4);
  EXPECT_EQ(uint32_t(copies[2]->color), 0xFFFFFFFFu);
  EXPECT_EQ(copies[2]->position.x, 0.0f);
}

TEST_F(MedalsDisplayTest, UnwonMedalDimsInHalfASecondYetStaysVisible) {
  MedalsDisplay* medal = add(new MedalsDisplay(12, 200, 0, 0, 0));
  Renderable* copy = copiesOf(medal)[0];
  frame(0.25);
  uint32_t halfway = copy->color;
  EXPECT_NE(halfway, 0xFFFFFFFFu);
  EXPECT_NE(halfway, MedalsDisplay::UNWON_COLOUR);
  // Adds 0.4 s to the 0.25 s already run, which is past the half second the fade takes.
  frames(4, 0.1);
  const uint32_t dimmed = copy->color;
  EXPECT_EQ(dimmed, MedalsDisplay::UNWON_COLOUR);
  // Still visible on the black page: some alpha and some light left in every channel.
  EXPECT_GE(dimmed >> 24, 0x80u);
  for (int shift : {0, 8, 16}) EXPECT_GE((dimmed >> shift) & 0xFF, 0x40u) << shift;
}

TEST_F(MedalsDisplayTest, GrowsUnderThePointerAndShrinksAway) {
  MedalsDisplay* medal = add(new MedalsDisplay(3, 0, 0, 0, 1));
  pointAt(300, 250);
  frame(0.25);
  EXPECT_EQ(medal->highlight, 0.0);
  EXPECT_FLOAT_EQ(medal->scale.x, 0.75f);
  pointAt(0, 0);
  frame(0.1);
  // The growth slows towards its end: a highlight of 0.5 gives 1 - 0.25 = 0.75 of the way, a scale
  // of 0.9375.
  double a = 1.0 - medal->highlight;
  EXPECT_GT(medal->highlight, 0.0);
  EXPECT_LT(medal->highlight, 1.0);
  EXPECT_FLOAT_EQ(medal->scale.x, float(0.75 + 0.25 * (1.0 - a * a)));
  frame(0.25);
  EXPECT_EQ(medal->highlight, 1.0);
  EXPECT_FLOAT_EQ(medal->scale.x, 1.0f);
  // The copies follow the display's transform.
  EXPECT_EQ(copiesOf(medal)[0]->postXform._11, medal->xform._11);
}

}  // namespace
