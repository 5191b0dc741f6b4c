#include "frontend/MenuItemWebLink.h"

#include <gtest/gtest.h>

#include "frontend/GameApplication.h"
#include "support/WidgetFixture.h"

namespace {

using MenuItemWebLinkTest = WidgetFixture;

TEST_F(MenuItemWebLinkTest, ClickStoresTheExitUrlAndEndsTheProgram) {
  struct Case {
    const char* url;
  };
  for (const Case& c : {Case{"http://example.invalid/?src=QZ5v3.72"}, Case{""}}) {
    GameApplication app;
    app.exitUrl = "stale";
    MenuItemWebLink* link = add(new MenuItemWebLink(0, 0, 0, "site", ""));
    link->url = c.url;
    root->quitRequested = 0;
    pointAt(0, 0);
    click();
    EXPECT_TRUE(link->wasClicked());
    EXPECT_EQ(app.exitUrl, c.url);
    EXPECT_TRUE(root->quitRequested);
    link->bDead = 1;
    pointAt(300, 250);
  }
}

}  // namespace
