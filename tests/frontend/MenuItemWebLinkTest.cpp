/*
 * Checks a menu link that leaves the game to open a document or web page. With an opener
 * (xdg-open) on the search path, a click stores the address in the application and asks the root
 * to quit; without one, the game goes on and a message box names the file or page. The last test
 * covers the notice for an opener that was found but failed. The tests control which case applies
 * by pointing the search path at a temporary folder.
 */
#include "frontend/MenuItemWebLink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/ScopedPath.h"
#include "support/WidgetFixture.h"

namespace {

using MenuItemWebLinkTest = WidgetFixture;

// A folder holding an executable xdg-open, so the desktop has an opener whatever the machine has.
class OpenerFolder {
public:
  // The process id in the name keeps test programs that run at the same time out of each other's
  // folder.
  OpenerFolder() : folder(std::filesystem::temp_directory_path() / ("qz5_weblink_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the script is written out before
    // its permissions change.
    std::ofstream(folder / "xdg-open") << "#!/bin/sh\n";
    // The script needs the execute permission to count as a program that can be run.
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
  }
  ~OpenerFolder() { std::filesystem::remove_all(folder); }
  const std::filesystem::path folder;
};

TEST_F(MenuItemWebLinkTest, ClickStoresTheExitUrlAndEndsTheProgram) {
  OpenerFolder opener;
  // Declared after the folder, so it is destroyed first and the folder is deleted only after that.
  ScopedPath path(opener.folder.string());
  struct Case {
    const char* url;
  };
  for (const Case& c : {Case{"http://example.invalid/?src=QZ5v3.72"}, Case{""}}) {
    // The link is not given this object, yet its click must reach it. Each row makes a fresh one,
    // and the "stale" address shows that even an empty url replaces the old value.
    GameApplication app;
    app.exitUrl = "stale";
    MenuItemWebLink* link = add(new MenuItemWebLink(0, 0, 0, "site", ""));
    link->url = c.url;
    // The root lives on across the rows, so a quit request from the previous one must not count
    // for this one.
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

// On a desktop without an opener the click ends nothing: a message box in the player's language
// says where the file (by its full path) or the page is.
TEST_F(MenuItemWebLinkTest, WithoutAnOpenerAMessageSaysWhereItIs) {
  OpenerFolder empty;
  // Leaves a folder without the script, so the lookup fails even on a machine that has xdg-open
  // installed elsewhere.
  std::filesystem::remove(empty.folder / "xdg-open");
  ScopedPath path(empty.folder.string());
  struct Case {
    const char* url;
    // A plain file name is expected with the current directory in front of it, an address with
    // "://" unchanged.
    std::string where;
  } cases[] = {
      {"readme.htm", (std::filesystem::current_path() / "readme.htm").string()},
      {"http://example.invalid/help", "http://example.invalid/help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    GameApplication app;
    MenuItemWebLink* link = add(new MenuItemWebLink(0, 0, 0, "help", ""));
    link->url = c.url;
    root->quitRequested = 0;
    pointAt(0, 0);
    click();
    EXPECT_TRUE(link->wasClicked());
    EXPECT_FALSE(root->quitRequested);
    EXPECT_TRUE(app.exitUrl.empty());
    auto* box = dynamic_cast<ContextMessageBox*>(root->getTopContext());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, qov->language->get(TextId::CANNOTOPEN));
    EXPECT_NE(box->text.find(c.where), std::string::npos) << box->text;
    for (int l = 0; l < Language::LANGUAGE_MAX; l++) {
      const std::string text = MenuItemWebLink::cannotOpenText(c.url, l);
      EXPECT_NE(text.find(c.where), std::string::npos) << "language " << l << ": " << text;
      // A remaining "%s" would mean that the location was not filled into that language's text.
      EXPECT_EQ(text.find("%s"), std::string::npos) << "language " << l;
      // The ten extra characters make sure there is a sentence around the location and not just
      // the location.
      EXPECT_GT(text.size(), c.where.size() + 10) << "language " << l;
    }
    // The box is taken out of the root before it is deleted, so the root keeps no pointer to it
    // for the next row.
    root->removeChild(box);
    delete box;
    link->bDead = 1;
    pointAt(300, 250);
  }
}

// What the desktop is told once the game is gone and the opener failed: that it failed (not that
// there is none), in the player's language in UTF-8, one line per line of the message, with where
// the file or page is.
TEST_F(MenuItemWebLinkTest, DesktopNoticeIsThePlayersLanguageInUtf8) {
  const std::string readme = (std::filesystem::current_path() / "readme.htm").string();
  struct Case {
    int language;
    const char* url;
    // An empty text leaves out the full comparison; the title and the closing line are still
    // checked.
    std::string title, text;
  } cases[] = {
      {Language::GERMAN, "readme.htm", "\u00D6ffnen nicht m\u00F6glich",
       "Das Programm, das auf diesem Computer Dokumente \u00F6ffnet (xdg-open), ist gescheitert.\n\u00D6ffne diese "
       "Datei in deinem Webbrowser:\n" + readme},
      {Language::POLISH, "http://example.invalid/help", "Nie mo\u017Cna otworzy\u0107",
       "Program, kt\u00F3ry otwiera strony WWW na tym komputerze (xdg-open), zg\u0142osi\u0142 b\u0142\u0105d.\n"
       "Odwied\u017A ten adres w przegl\u0105darce:\nhttp://example.invalid/help"},
      {Language::JAPANESE, "http://example.invalid/help", "\u958B\u3051\u307E\u305B\u3093", ""},
      {Language::ENGLISH, "readme.htm", "Cannot open",
       "The program that opens documents on this computer (xdg-open) failed.\nOpen this file in your web browser:\n" +
           readme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    qov->language->setCurrentLanguage(c.language);
    // Unlike cannotOpenText, this takes no language argument but uses the current one, so that has
    // to be set first.
    const auto [title, text] = MenuItemWebLink::desktopNotice(c.url);
    EXPECT_EQ(title, c.title);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    const std::string where = std::string(c.url).find("://") == std::string::npos ? readme : c.url;
    // Must hold before the next line: the sizes are unsigned, and a text shorter than the location
    // would make the subtraction wrap to a huge start.
    ASSERT_GT(text.size(), where.size());
    // Taking one character more than the location proves that it stands on a last line of its own.
    EXPECT_EQ(text.substr(text.size() - where.size() - 1), "\n" + where);
  }
  // In every language the opener's failure is told, not the want of one.
  for (int language = 0; language < Language::LANGUAGE_MAX; language++) {
    SCOPED_TRACE(language);
    qov->language->setCurrentLanguage(language);
    for (const char* url : {"readme.htm", "http://example.invalid/help"}) {
      // cannotOpenText separates its lines with '|' and is not yet UTF-8. Both are converted here;
      // otherwise the two texts would differ by their form alone.
      std::string none = Language::utf8(language, MenuItemWebLink::cannotOpenText(url, language));
      std::replace(none.begin(), none.end(), '|', '\n');
      const std::string told = MenuItemWebLink::desktopNotice(url).second;
      // Compares the first lines only, since that is where the reason is told; the location at the
      // end is the same in both.
      EXPECT_NE(told.substr(0, told.find('\n')), none.substr(0, none.find('\n'))) << url;
      EXPECT_NE(told.find("xdg-open"), std::string::npos) << told;
    }
  }
}

}  // namespace
