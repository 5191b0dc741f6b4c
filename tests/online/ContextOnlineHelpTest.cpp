/*
 * Opens the online help screen on the fixture and clicks its items: a link ends the program with
 * an address, while the back button only returns to the screen below.
 */
#include "online/ContextOnlineHelp.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/MenuItemWebLink.h"
#include "support/OnlineScreenFixture.h"

namespace {

using ContextOnlineHelpTest = OnlineScreenFixture;

TEST_F(ContextOnlineHelpTest, EachLinkEndsTheProgramWithItsAddress) {
  useWebHost("help.test");
  struct Case {
    float y;
    std::string url;
  };
  for (const Case& c : {Case{50.0f, "readme.htm"}, Case{0.0f, "http://help.test/qz5/onlinehelp.php"}}) {
    SCOPED_TRACE(c.url);
    // The fixture serves both cases, so the first link's quit and address are cleared lest they
    // satisfy the second.
    root->quitRequested = 0;
    app->exitUrl.clear();
    ContextOnlineHelp* page = open(new ContextOnlineHelp);
    clickAt(0.0f, c.y);
    EXPECT_EQ(app->exitUrl, c.url);
    EXPECT_TRUE(root->quitRequested);
    // Closes this page before the next case opens another.
    page->bDone = 1;
    frame();
  }
}

TEST_F(ContextOnlineHelpTest, BackReturnsToTheScreenBelow) {
  ContextOnlineHelp* page = open(new ContextOnlineHelp);
  EXPECT_EQ(root->getTopContext(), static_cast<Context*>(page));
  clickAt(0.0f, kButtonY);
  frame();
  EXPECT_EQ(root->getTopContext(), screen);
  EXPECT_FALSE(root->quitRequested);
  EXPECT_TRUE(app->exitUrl.empty());
}

}  // namespace
