// "Our website" in the real game with an opener that fails (a fake xdg-open first on the PATH):
// at once, and after eight seconds as xdg-open does on a desktop without a browser. The game saves,
// gives back its lock and ends; a process of its own runs the opener and tells its failure in the
// player's language on standard error and in a box on the desktop, so a second start runs while
// the box is up.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/DesktopGame.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"

namespace {

// A folder with an xdg-open that fails after the seconds given, saying "no browser for URL" on
// standard error; the PATH that finds it first.
std::string failingOpener(const GameFolder& game, const std::string& name, int seconds) {
  const std::filesystem::path folder = game.root / name;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "xdg-open") << "#!/bin/sh\nsleep " << seconds << "\necho \"no browser for $1\" >&2\nexit 4\n";
  chmod((folder / "xdg-open").c_str(), 0755);
  return folder.string() + ":/usr/bin:/bin";
}

// What the game's standard error says after the opener's own line: the notice, whose last line
// must be the address the opener was given (left out of the result).
std::string noticeAfterTheOpener(const std::string& errors) {
  const size_t at = errors.find("no browser for ");
  if (at == std::string::npos) return "";
  const size_t end = errors.find('\n', at);
  std::string lastLine = "\n";
  lastLine.append(errors, at + 15, end - at - 15).append("\n");
  const std::string notice = errors.substr(end + 1);
  return notice.ends_with(lastLine) ? notice.substr(0, notice.size() - lastLine.size())
                                    : "without the address: " + notice;
}

void chooseLanguage(const GameFolder& game, int language) {
  std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary)
      << "[Qov]\r\ndefaultLanguage=" << language << "\r\n";
}

bool boxShows(const XDesktop& desktop, const std::string& title) {
  return desktop.run("xwininfo -root -tree").find("\"" + title + "\"") != std::string::npos;
}

// From the main menu, "Our website" (clicked again while the game has not begun to close: a click
// that comes while a screen still fades in is not taken).
bool clickOurWebsite(const XDesktop& desktop, DesktopGame& game, pid_t running) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    DesktopGame::click(desktop, 699, 549);
    if (game.waitForLog("Initiating shutdown...", 4, running)) return true;
  }
  return false;
}

// The box goes with the process that shows it (a fork of the game's copy; `running`, a copy
// still playing, is left alone), as at a player's OK.
bool closeBox(const XDesktop& desktop, const GameFolder& game, pid_t running, const std::string& title) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::canonical(game.root / game.program, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == running) continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == program) kill(std::stoi(name), SIGTERM);
  }
  return XDesktop::poll(20, [&] { return !boxShows(desktop, title); });
}

}  // namespace

// "Our website", then the game quits: its process ends at once, whatever the opener does, and the
// opener's failure, quick or slow, is told by a process of its own, which outlives the game and
// goes with the box.
TEST(FailingOpenerTest, OurWebsiteQuitsAtOnceAndAQuickOrSlowFailureIsToldInThePlayersLanguage) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xwininfo", "xdotool", "openbox"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(true)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game;

  // A German player, new on this computer: a name first, then "Our website"; the opener fails at once.
  chooseLanguage(game, 2);
  const pid_t first = game.start(desktop, {}, failingOpener(game, "quick", 0), "quick.txt");
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(desktop, game, 120, first)) << game.log();
  bool bNamed = false;
  for (int attempt = 0; attempt < 4 && !bNamed; ++attempt) {
    for (const char* key : {"A", "d", "a", "Return"}) desktop.run(std::string("xdotool keydown ") + key + " sleep 0.15 keyup " + key);
    bNamed = game.waitForLog("Changing profile to '", 5, first);
  }
  ASSERT_TRUE(bNamed) << game.log();
  ASSERT_TRUE(clickOurWebsite(desktop, game, first)) << game.log();
  EXPECT_EQ(GameFolder::waitExit(first, 30), 0) << "the game did not end: " << game.errors("quick.txt");
  ASSERT_TRUE(XDesktop::poll(30, [&] { return boxShows(desktop, "\u00D6ffnen nicht m\u00F6glich"); }))
      << game.errors("quick.txt");
  EXPECT_EQ(noticeAfterTheOpener(game.errors("quick.txt")),
            "Das Programm, das auf diesem Computer Webseiten \u00F6ffnet (xdg-open), ist gescheitert.\n"
            "Besuche diese Adresse in deinem Webbrowser:");
  EXPECT_NE(game.log().find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << "saved before the opener";
  EXPECT_TRUE(lockIsFree(game));

  // A French player starts the game while the box is up: it runs. The box goes at its OK.
  chooseLanguage(game, 1);
  std::filesystem::remove(game.root / "QZ5.log");  // the log read from here on is the second copy's
  const pid_t second = game.start(desktop, {}, failingOpener(game, "slow", 8), "slow.txt");
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60, second)) << game.log() << game.errors("slow.txt");
  EXPECT_EQ(game.errors("slow.txt").find("already running"), std::string::npos);
  EXPECT_TRUE(closeBox(desktop, game, second, "\u00D6ffnen nicht m\u00F6glich"));

  // This opener takes eight seconds to fail: the game ends before that, with its lock free, and
  // the failure is told as a quick one is.
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(desktop, game, 120, second)) << game.log();
  ASSERT_TRUE(clickOurWebsite(desktop, game, second)) << game.log();
  EXPECT_EQ(GameFolder::waitExit(second, 30), 0) << game.errors("slow.txt");
  EXPECT_FALSE(boxShows(desktop, "Ouverture impossible")) << "the game waited for the opener";
  EXPECT_TRUE(lockIsFree(game));
  ASSERT_TRUE(XDesktop::poll(40, [&] { return boxShows(desktop, "Ouverture impossible"); })) << game.errors("slow.txt");
  EXPECT_EQ(noticeAfterTheOpener(game.errors("slow.txt")),
            "Le programme qui ouvre les pages web sur cet ordinateur (xdg-open) a \u00E9chou\u00E9.\n"
            "Visitez cette adresse dans votre navigateur :");
  EXPECT_TRUE(closeBox(desktop, game, 0, "Ouverture impossible"));
}
