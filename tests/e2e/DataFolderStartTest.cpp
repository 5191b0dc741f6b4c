// The real game started without a usable home: where it keeps the files, what it tells the
// player, and that it writes nothing into the folder it was started from. And a copy whose data
// folder was full at its start, which -U3stop still finds.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/PrivateMounts.h"
#include "e2e/SmallDisk.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// The home folder the user database gives the user, "" when it has none.
std::string databaseHomeOf(uid_t uid) {
  const struct passwd* entry = getpwuid(uid);
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Why the game cannot be started as nobody without a home ("" when it can): that needs root, and
// a user database whose home for nobody does not exist (Debian's /nonexistent).
std::string nobodyProblem() {
  if (geteuid() != 0) return "starting the game as another user needs root";
  const std::string home = databaseHomeOf(kNobody);
  if (home.empty()) return "the user database has no user 65534";
  if (fs::exists(home)) return "the user database's home of user 65534, " + home + ", exists";
  return "";
}

// Closes a copy stopped at its test step as a close signal does (to its main thread); its exit code.
int closeStoppedCopy(pid_t pid) {
  syscall(SYS_tgkill, pid, pid, SIGTERM);
  kill(pid, SIGCONT);
  return GameFolder::waitExit(pid, 60);
}

// A folder anyone may write to, owned by root: the game must still write nothing there.
fs::path writableFolder(const fs::path& path) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms::all);
  return path;
}

}  // namespace

// HOME unset, empty or a file: the files go under the home folder that the user database gives
// (a folder of the test's own mounted over it, in a mount namespace of the game's own), and the
// game says so on standard error and in its log. XDG_DATA_HOME a file: ~/.local/share. Each row
// starts the game to its engine, closes it, and finds the files where they belong and nothing in
// the folder the game was started from.
TEST(DataFolderStartTest, WithoutAUsableHomeTheFilesGoToTheUserDatabasesHome) {
  GameFolder game;
  const fs::path scratch = writableFolder(game.root / "scratch");
  const fs::path standIn = game.root / "database-home", home = game.root / "home";
  fs::create_directories(standIn);
  fs::create_directories(home);
  const std::string file = (game.root / "file").string();
  std::ofstream(file) << "not a folder";
  const std::string realHome = databaseHomeOf(geteuid());
  std::string cannotStandIn = PrivateMounts::problem();
  if (cannotStandIn.empty() && (realHome.empty() || realHome == "/" || !fs::is_directory(realHome)))
    cannotStandIn = "the user database gives this user no home folder to stand in for";
  if (cannotStandIn.empty() && (game.root.string() + "/").rfind(realHome + "/", 0) == 0)
    cannotStandIn = "the test's folder lies in the user's home folder";

  struct Row {
    const char* what;
    std::vector<std::string> environment;
    bool bDatabase;  // the user database's home is taken
    std::string said;
  };
  const Row rows[] = {
      {"HOME unset", {"HOME"}, true, "HOME is not set"},
      {"HOME empty", {"HOME="}, true, "HOME is empty"},
      {"HOME a file", {"HOME=" + file}, true, "HOME '" + file + "' is not a folder"},
      {"XDG_DATA_HOME a file", {"HOME=" + home.string(), "XDG_DATA_HOME=" + file}, false,
       "XDG_DATA_HOME '" + file + "' is not a folder"},
  };
  const std::string errors = (game.root / "stderr.txt").string();
  int rowsLeftOut = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.bDatabase && !cannotStandIn.empty()) {
      ++rowsLeftOut;
      continue;
    }
    // Where the game sees the folder, and where the test finds it.
    const std::string suffix = "/.local/share/Vantreel/QZ5/3.72/";
    const std::string seen = (row.bDatabase ? realHome : home.string()) + suffix;
    const std::string found = (row.bDatabase ? standIn : home).string() + suffix;
    std::vector<std::string> environment = row.environment;
    environment.push_back("U3_APP_DATA_PATH");
    environment.push_back(std::string(TEST_STOP_VARIABLE) + "=application");
    const pid_t running = game.start({}, 0, environment, errors, [&] {
      if (row.bDatabase &&
          !(PrivateMounts::enter() && mount(standIn.c_str(), realHome.c_str(), nullptr, MS_BIND, nullptr) == 0))
        return false;
      return chdir(scratch.c_str()) == 0;
    });
    ASSERT_TRUE(GameFolder::waitStopped(running, 120)) << readWholeFile(errors);
    EXPECT_EQ(closeStoppedCopy(running), 0);
    const std::string word = row.said + "; the game keeps your files in '" + seen + "' (";
    EXPECT_NE(readWholeFile(errors).find(word), std::string::npos) << readWholeFile(errors);
    EXPECT_NE(readWholeFile(found + "QZ5.log").find("WARNING: " + word), std::string::npos)
        << readWholeFile(found + "QZ5.log");
    EXPECT_TRUE(fs::exists(found + "QZ5.cfg")) << "saved at the close";
    EXPECT_TRUE(fs::is_empty(scratch)) << "nothing in the folder the game was started from";
    EXPECT_FALSE(fs::exists(game.root / "Vantreel"));
    EXPECT_FALSE(fs::exists(game.root / "QZ5.log"));
    fs::remove_all((row.bDatabase ? standIn : home) / ".local");
  }
  if (rowsLeftOut > 0) GTEST_SKIP() << rowsLeftOut << " rows left out: " << cannotStandIn;
}

// Run as nobody, whose home in the user database does not exist: with HOME unset or not
// writable there is no folder for the files. The game says where it looked, in the edition's
// language, writes nothing anywhere and does not start.
TEST(DataFolderStartTest, WithNoUsableHomeAtAllTheGameRefusesAndWritesNothing) {
  if (const std::string problem = nobodyProblem(); !problem.empty()) GTEST_SKIP() << problem;
  GameFolder game;
  const fs::path scratch = writableFolder(game.root / "scratch");
  const std::string home = (game.root / "home").string();  // root's, 0755
  fs::create_directories(home);
  const std::string looked = databaseHomeOf(kNobody) + "/.local/share/Vantreel/QZ5/3.72/";
  struct Row {
    const char* what;
    std::vector<std::string> environment;
    int language;
    std::string said;
  };
  const Row rows[] = {
      {"HOME unset", {"HOME"}, -1, "No folder for your files\nThe game found no folder where it may keep your "
                                   "profiles,\nsaves and settings, so it does not start. It looked here:\n" +
                                       looked + "\n"},
      {"HOME not writable", {"HOME=" + home}, -1,
       "  HOME '" + home + "' has '" + home + "/.local/share', which cannot be made (Permission denied)\n"},
      {"HOME unset, Polish edition", {"HOME"}, 7, "Brak folderu na Twoje pliki\nGra nie znalazła folderu"},
  };
  const std::string errors = (game.root / "stderr.txt").string();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.language >= 0) game.useSingleLanguageEdition(row.language);
    std::vector<std::string> environment = row.environment;
    environment.push_back("U3_APP_DATA_PATH");
    const pid_t refused = game.start({}, kNobody, environment, errors, [&] { return chdir(scratch.c_str()) == 0; });
    EXPECT_EQ(GameFolder::waitExit(refused, 30), 1);
    const std::string said = readWholeFile(errors);
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    EXPECT_NE(said.find(looked), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(scratch)) << "nothing in the folder the game was started from";
    EXPECT_FALSE(fs::exists(game.root / "Vantreel"));
    EXPECT_FALSE(fs::exists(game.root / "QZ5.log"));
    EXPECT_FALSE(fs::exists(home + "/.local"));
  }
  EXPECT_FALSE(fs::exists(databaseHomeOf(kNobody)));
}

// On a desktop the refusal is a message box that waits for the player; Return closes it and the
// game ends, and so does a close signal (a logout, `kill`), box and all.
TEST(DataFolderStartTest, WithNoUsableHomeAMessageBoxTellsThePlayer) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xwininfo", "xprop", "openbox", "xdotool"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  if (const std::string problem = nobodyProblem(); !problem.empty()) GTEST_SKIP() << problem;
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(true)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  for (const bool bSignal : {false, true}) {
    SCOPED_TRACE(bSignal ? "closed by SIGTERM" : "closed by Return");
    GameFolder game;
    const fs::path scratch = writableFolder(game.root / "scratch");
    const std::string errors = (game.root / "stderr.txt").string();
    const pid_t refused = game.start(
        {}, kNobody, {"HOME", "U3_APP_DATA_PATH", "DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "PATH=/usr/bin:/bin"},
        errors, [&] { return chdir(scratch.c_str()) == 0; });
    XDesktop::WindowInfo box;
    ASSERT_TRUE(XDesktop::poll(60, [&] { return (box = desktop.window("No folder for your files")).bViewable; }, refused))
        << readWholeFile(errors);
    EXPECT_EQ(waitpid(refused, nullptr, WNOHANG), 0) << "the box waits for the player";
    EXPECT_LE(box.width, 800) << "fits an 800 x 600 screen";
    EXPECT_LE(box.height, 600) << "fits an 800 x 600 screen";
    int status = 0;
    if (bSignal) {
      kill(refused, SIGTERM);
      EXPECT_TRUE(XDesktop::poll(10, [&] { return waitpid(refused, &status, WNOHANG) == refused; }));
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
      EXPECT_TRUE(XDesktop::poll(10, [&] { return !desktop.window("No folder for your files").bViewable; }))
          << "the box went with the game";
    } else {
      // The window manager hands the keyboard to the box a moment after it is shown: Return
      // again until it is taken.
      EXPECT_TRUE(XDesktop::poll(30, [&] {
        desktop.run("xdotool windowactivate --sync " + box.id + " key Return");
        return waitpid(refused, &status, WNOHANG) == refused;
      })) << readWholeFile(errors);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
    EXPECT_TRUE(fs::is_empty(scratch));
  }
}

// A data folder on a full disk (a tiny tmpfs, filled, mounted where the test's data folder is, in
// a mount namespace of its own that the game joins), made before the start; "" when it is ready.
std::string fullDiskAtTheStart(const GameFolder& game, const SmallDisk& disk) {
  if (!disk.ready()) return PrivateMounts::problem();
  if (mkdir(disk.seen(game.dataPath.string() + "/3.72").c_str(), 0775) != 0 || !disk.fill()) return "no full disk";
  return "";
}

// A start on a full disk goes on, and says once, on standard error and in the log, that nothing of
// this session can be saved; the close then says which files it could not save.
TEST(DataFolderStartTest, FullDiskAtTheStartIsToldAsASessionThatCannotBeSaved) {
  GameFolder game;
  SmallDisk disk(game.dataPath.string(), "256k");
  ASSERT_EQ(fullDiskAtTheStart(game, disk), "");
  const std::string errors = (game.root / "stderr.txt").string();
  const pid_t running = game.start({}, 0, {}, errors, [&] { return disk.join(); });
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log() << readWholeFile(errors);
  const std::string told = "This session cannot be saved: the data folder '" + game.dataPath.string() +
                           "/3.72/' has no room left for this session's files (" + std::strerror(ENOSPC) + ").";
  const std::string stderrText = readWholeFile(errors);
  EXPECT_NE(stderrText.find(game.program + ": " + told + "\n"), std::string::npos) << stderrText;
  EXPECT_EQ(stderrText.find(told), stderrText.rfind(told)) << "once:\n" << stderrText;
  EXPECT_NE(game.log().find("WARNING: " + told), std::string::npos) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 1);
  EXPECT_NE(readWholeFile(errors).find("/3.72/QZ5.pro' could not be saved"), std::string::npos) << readWholeFile(errors);
}

// The data folder is full when the game starts: the lock is taken but its file stays empty. A
// second copy is still refused, and -U3stop still closes the running one.
TEST(DataFolderStartTest, FullFolderAtTheStartStillLetsU3stopCloseTheRunningCopy) {
  GameFolder game;
  SmallDisk disk(game.dataPath.string(), "256k");
  ASSERT_EQ(fullDiskAtTheStart(game, disk), "");
  const std::string data = game.dataPath.string();
  const std::string errors = (game.root / "stderr.txt").string(), secondErrors = (game.root / "stderr2.txt").string();
  const auto inTheDisksMounts = [&disk] { return disk.join(); };
  const pid_t running = game.start({}, 0, {}, errors, inTheDisksMounts);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log() << readWholeFile(errors);
  const std::string lock = data + "/3.72/QZ5.lock";
  EXPECT_EQ(fs::file_size(disk.seen(lock)), 0u) << "no room for the id";
  EXPECT_NE(game.log().find("WARNING: The lock file '" + lock + "' could not be written (No space left on device)"),
            std::string::npos)
      << game.log();
  EXPECT_EQ(GameFolder::waitExit(game.start({}, 0, {}, secondErrors, inTheDisksMounts), 30), 1);
  EXPECT_NE(readWholeFile(secondErrors).find("already running"), std::string::npos) << readWholeFile(secondErrors);
  const std::string stopErrors = (game.root / "stop.txt").string();
  EXPECT_EQ(GameFolder::waitExit(game.start({"-U3stop"}, 0, {}, stopErrors, inTheDisksMounts), 30), STOP_NOT_SAVED)
      << "nothing could be saved";
  EXPECT_NE(readWholeFile(stopErrors).find("asked the running copy (pid " + std::to_string(running) + ") to close."),
            std::string::npos)
      << readWholeFile(stopErrors);
  EXPECT_EQ(GameFolder::waitExit(running, 30), 1) << "-U3stop found the running copy by its lock; nothing was saved";
  EXPECT_NE(game.log().find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << game.log();
}

// Little room left on the data folder's disk, which the session's files still fit in: the start
// warns of nothing, and the close saves them all.
TEST(DataFolderStartTest, LittleRoomThatTheSessionsFilesFitInIsNoWarning) {
  GameFolder game;
  SmallDisk disk(game.dataPath.string(), "1m");
  ASSERT_TRUE(disk.ready()) << PrivateMounts::problem();
  const auto inTheDisksMounts = [&disk] { return disk.join(); };
  const std::string firstErrors = (game.root / "first.txt").string(), errors = (game.root / "stderr.txt").string();
  pid_t running = game.start({}, 0, {}, firstErrors, inTheDisksMounts);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log() << readWholeFile(firstErrors);
  kill(running, SIGTERM);
  ASSERT_EQ(GameFolder::waitExit(running, 60), 0) << readWholeFile(firstErrors);
  // All the room taken, then 100 KiB given back.
  const std::string filler = disk.seen(game.dataPath.string() + "/filler");
  ASSERT_TRUE(disk.fill());
  ASSERT_EQ(truncate(filler.c_str(), off_t(fs::file_size(filler)) - 100 * 1024), 0);

  std::filesystem::remove(game.root / "QZ5.log");
  running = game.start({}, 0, {}, errors, inTheDisksMounts);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log() << readWholeFile(errors);
  EXPECT_EQ(readWholeFile(errors).find("cannot be saved"), std::string::npos) << readWholeFile(errors);
  EXPECT_EQ(game.log().find("cannot be saved"), std::string::npos) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0) << readWholeFile(errors);
  EXPECT_NE(game.log().find("): Saved."), std::string::npos) << game.log();
}
