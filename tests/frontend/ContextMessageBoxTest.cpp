/*
 * Checks the size, buttons and answer of a message box. The texts and the result pointer are set
 * first, build() then lays the box out from them, and only then does the box join the root and
 * tick. The fixture's result is the shared cell: build() puts -1 in it, the first button 0 and the
 * second 1.
 */
#include "frontend/ContextMessageBox.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/MenuItemButton.h"
#include "language/TextKeys.h"
#include "support/WidgetFixture.h"

namespace {

class ContextMessageBoxTest : public WidgetFixture {
protected:
  ContextMessageBox* open(const std::string& title, const std::string& text, const std::string& first,
                          const std::string& second) {
    ContextMessageBox* box = new ContextMessageBox;
    box->title = title;
    box->text = text;
    box->firstButtonText = first;
    box->secondButtonText = second;
    box->pResult = &result;
    box->build();
    root->addContext(box);
    frame();
    return box;
  }
  // Aims at the button's own position, so the tests do not depend on where the layout puts it.
  void press(MenuItemButton* button) {
    pointAt(button->position.x, button->position.y);
    click();
  }
  // A value that neither build() nor a button writes, so a result left untouched shows up.
  int32_t result = 7;
};

TEST_F(ContextMessageBoxTest, LayoutFollowsTitleTextAndButtons) {
  // fontMedium 16 high: line step 20; fontLarge 24 high; glyph advance 9 (medium), 13 (large).
  struct Case {
    std::string title, text, first, second;
    float width, height;
    bool skippable;
  };
  const std::string wide(30, 'W');
  // Each expected size is the content plus 100: 86 + 100 = 186 high, 56 + 20 + 50 + 100 = 226, and
  // 30 x 13 + 100 = 490 wide. Twenty lines give 19 x 20 + 16 + 100 = 496. Only the box with two
  // buttons, where there is a choice to make, cannot be skipped.
  const Case cases[] = {
      {"", "Hi", "OK", "", 430, 186, true},         // 330 wide with a button; H = 16 + 20 + 50
      {"", "a|b|c", "Yes", "No", 430, 226, false},  // three lines: 2 x 20 + 16; two buttons
      {wide, "", "", "", 490, 144, true},           // a title of 30 x 13 pixels widens the box
      {"", "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t", "", "", 496, 496, true},  // tall: W raised to H
  };
  for (const Case& c : cases) {
    ContextMessageBox* box = open(c.title, c.text, c.first, c.second);
    EXPECT_NEAR(box->panelWidth, c.width, 1.0f) << c.title << c.text;
    EXPECT_EQ(box->panelHeight, c.height) << c.title << c.text;
    EXPECT_EQ(box->bSkipKeysEnd != 0, c.skippable) << c.text;
    EXPECT_EQ(result, -1) << "build opens the result";
    EXPECT_TRUE(takeSound(popSound)) << "the box pops up on its first entry";
    box->bDone = 1;
    frame();
    result = 7;
  }
}

TEST_F(ContextMessageBoxTest, ButtonsStandEitherSideOfTheCentreAndAnswer) {
  struct Case {
    int which;
    int32_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
    ContextMessageBox* box = open("", "Sure?", "Yes", "No");
    ASSERT_NE(box->pFirstButton, nullptr);
    ASSERT_NE(box->pSecondButton, nullptr);
    // With 160 pixels of width each, the buttons reach to -5 and 5, a gap of 10.
    EXPECT_EQ(box->pFirstButton->position.x, -85.0f);
    EXPECT_EQ(box->pSecondButton->position.x, 85.0f);
    EXPECT_EQ(box->pFirstButton->pSkin->width, 160.0f);
    press(c.which == 0 ? box->pFirstButton : box->pSecondButton);
    EXPECT_EQ(result, c.expected);
    frame();
    EXPECT_EQ(root->getTopContext(), screen) << "the box is retired and deleted";
  }

  ContextMessageBox* alone = open("", "Done.", qov->language->get(TextId::OK), "");
  EXPECT_EQ(alone->pFirstButton->position.x, 0.0f) << "a lone button stands in the middle";
  EXPECT_EQ(alone->pSecondButton, nullptr);
}

TEST_F(ContextMessageBoxTest, BothButtonsInOneTickAnswerTheSecond) {
  ContextMessageBox* box = open("", "Sure?", "Yes", "No");
  // The flags are set directly, because one pointer cannot click two buttons in the same tick.
  box->pFirstButton->bClicked = 1;
  box->pSecondButton->bClicked = 1;
  frame();
  EXPECT_EQ(result, 1);
}

TEST_F(ContextMessageBoxTest, DefaultsToOneOkButtonAndNoResult) {
  // pResult is left alone here, so closing must not depend on it.
  ContextMessageBox* box = new ContextMessageBox;
  EXPECT_EQ(box->firstButtonText, qov->language->get(TextId::OK));
  EXPECT_TRUE(box->secondButtonText.empty());
  EXPECT_TRUE(box->bDeleteWhenDone);
  box->text = "Hello";
  box->build();
  root->addContext(box);
  frame();
  press(box->pFirstButton);
  EXPECT_EQ(root->getTopContext(), screen) << "closes without a result pointer";
}

}  // namespace
