// Runs the real game executable headless and checks its log and files.
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/DesktopGame.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace fs = std::filesystem;

namespace {
std::string userConfig(const GameFolder& game) {
  return readWholeFile((game.root / "data" / "3.72" / "QZ5.cfg").string());
}

// Starts the game so that it stops itself at the test step; false when it ended first or never
// got there.
bool startStoppedAt(GameFolder& game, const std::string& step, pid_t& running,
                    const std::vector<std::string>& environment = {}) {
  std::vector<std::string> env = environment;
  env.push_back(std::string(TEST_STOP_VARIABLE) + "=" + step);
  running = game.start({}, 0, env);
  return GameFolder::waitStopped(running, 180);
}
}  // namespace

TEST(StartupShutdownTest, RunsStopsOnRequestAndSavesTheConfiguration) {
  GameFolder game;
  pid_t running = game.start({"-first", "second arg"});
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60)) << game.log();

  // A second copy leaves at once, saying why (DesktopStartTest reads what it says).
  EXPECT_EQ(GameFolder::waitExit(game.start(), 30), 1);
  // "-U3stop" asks the running copy to close, and says what it did with an exit code of its own:
  // here it saved and closed within the stop's wait.
  const std::string stopErrors = (game.root / "stop.txt").string();
  const auto stop = [&](const std::vector<std::string>& environment) {
    return GameFolder::waitExit(game.start({"-U3stop"}, 0, environment, stopErrors), 30);
  };
  EXPECT_EQ(stop({}), 0);
  EXPECT_NE(readWholeFile(stopErrors).find(game.program + ": asked the running copy (pid " + std::to_string(running) +
                                           ") to close. It saved and closed.\n"),
            std::string::npos)
      << readWholeFile(stopErrors);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_EQ(stop({}), 1);
  EXPECT_NE(readWholeFile(stopErrors).find(game.program + ": no running copy found.\n"), std::string::npos)
      << readWholeFile(stopErrors);
  EXPECT_EQ(stop({"U3_APP_DATA_PATH=relative"}), 2);
  EXPECT_NE(readWholeFile(stopErrors).find("no folder for your files, so no running copy can be looked for. Looked "
                                           "at:\n  U3_APP_DATA_PATH 'relative' is not an absolute path\n"),
            std::string::npos)
      << readWholeFile(stopErrors);

  std::string log = game.log();
  EXPECT_EQ(log.rfind("\tApplication: ", 0), 0u);
  EXPECT_NE(log.find("Command-line parameter: [-first]\r\n"), std::string::npos);
  EXPECT_NE(log.find("Command-line parameter: [second arg]\r\n"), std::string::npos);
  EXPECT_NE(log.find("\tVersion: QovXX build "), std::string::npos);
  EXPECT_NE(log.find("Qov::Qov(): Started."), std::string::npos);
  size_t at = log.find("Qov::~Qov(): Initiating shutdown...");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(log.find("Qov::~Qov(): Rendered ", at), std::string::npos);
  for (int step = 1; step <= 14; ++step) {
    size_t next = log.find("Qov::~Qov(): " + std::to_string(step) + "...", at);
    ASSERT_NE(next, std::string::npos) << step;
    at = next;
  }
  EXPECT_NE(log.find("Qov::~Qov(): Done. Clean exit.", at), std::string::npos);
  for (size_t line = log.find('\n'); line != std::string::npos && line + 1 < log.size(); line = log.find('\n', line + 1))
    EXPECT_TRUE(log[line + 1] == '\t' || log[line + 1] == '+') << log.substr(line + 1, 40);

  std::string config = userConfig(game);
  for (const char* key : {"[Qov]", "warning=You may edit [Online] webHost and masterServer and [Qov] defaultLanguage",
                          "debugLevel=0", "debugCode=1", "maxFrameDuration=0.5", "defaultLanguage=-1",
                          "bTickWhilePaused=No"})
    EXPECT_NE(config.find(key), std::string::npos) << key << "\n" << config;
}

TEST(StartupShutdownTest, MalformedUserConfigurationFallsBackToDefaults) {
  GameFolder game;
  fs::create_directories(game.root / "data" / "3.72");
  std::ofstream(game.root / "data" / "3.72" / "QZ5.cfg", std::ios::binary) << "\x01\x02garbage\n[Qov\nmaxFrameDuration=abc\n=\n";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos);
  EXPECT_NE(userConfig(game).find("debugCode=1"), std::string::npos);
}

// The data folder cannot be made (its parent is a file, which stops root too): the game says
// where it looked and does not start, and writes nothing.
TEST(StartupShutdownTest, UnusableDataFolderIsRefusedWithAWord) {
  GameFolder game;
  std::ofstream(game.root / "blocker") << "a file, not a folder";
  game.dataPath = game.root / "blocker" / "data";
  const std::string errors = (game.root / "stderr.txt").string();
  EXPECT_EQ(GameFolder::waitExit(game.start({}, 0, {}, errors), 30), 1);
  const std::string said = readWholeFile(errors);
  EXPECT_NE(said.find("No folder for your files\n"), std::string::npos) << said;
  EXPECT_NE(said.find("  U3_APP_DATA_PATH '" + game.dataPath.string() + "' cannot be reached (Not a directory)\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(game.log(), "");
}

TEST(StartupShutdownTest, MissingStaticFileOrKeyIsFatal) {
  {
    GameFolder game;
    fs::remove(game.root / "QZ5.cfg.static");
    EXPECT_EQ(GameFolder::waitExit(game.start(), 60), 255);
    EXPECT_EQ(game.log().find("Qov::Qov(): Started."), std::string::npos);
    EXPECT_NE(game.log().find("File './QZ5.cfg.static' does not exist."), std::string::npos) << game.log();
  }
  {
    GameFolder game;
    std::ofstream(game.root / "QZ5.cfg.static", std::ios::binary)
        << "[Language]\r\nbMultilanguage=No\r\nsingleLanguage=9\r\n[Graphics]\r\nditherDepth=16\r\n"
           "[Input]\r\nhardwareMouseScaling=1.0\r\n";
    EXPECT_EQ(GameFolder::waitExit(game.start(), 60), 255);
    EXPECT_NE(game.log().find("Key 'bHoliday' could not be found in section 'Edition'."), std::string::npos)
        << game.log();
  }
}

// Start-up loads every resource behind the progress bar, then stacks the start-up screens; the
// settings and the profiles are written at exit. (The language was chosen on an earlier start:
// on a first start the multilingual edition asks for it before it finishes loading.)
TEST(StartupShutdownTest, LoadsEveryResourceThenShowsTheStartupScreens) {
  GameFolder game;
  fs::create_directories(game.dataPath / "3.72");
  std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\r\ndefaultLanguage=2\r\n";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Global::initPostLoader(): Global initialization complete at t=", 120)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  const std::string log = game.log();
  size_t order[] = {log.find("Loader::Loader(): Loading resources..."), log.find("WMhooks::doFrame(): Entering game loop."),
                    log.find("Creating stream for 'sfx/music/QZ5MainThemeFinal.ogg'."),
                    log.find("Loading texture 'gfx/system/autoconfigure.tga'..."),
                    log.find("Loader::loadStuff(): Multilanguage mode (2)."),
                    log.find("Global::initPostLoader(): Global initialization complete"),
                    log.find("Qov::~Qov(): Done. Clean exit.")};
  for (size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(order[i], std::string::npos) << i << "\n" << log;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(game.root / "data" / "3.72" / "QZ5.hst"));
  EXPECT_TRUE(fs::exists(game.root / "data" / "3.72" / "QZ5.pro"));
}

// Only a running copy of this user's counts: a defunct process and another user's process under
// the game's own name never block a start.
TEST(StartupShutdownTest, ZombiesAndOtherUsersCopiesDoNotBlockAStart) {
  GameFolder game;
  fs::create_directories(game.root / "other");
  fs::copy_file("/bin/sleep", game.root / "other" / "qz5");
  const std::string impostor = (game.root / "other" / "qz5").string();
  pid_t zombie = fork();
  ASSERT_GE(zombie, 0);
  if (zombie == 0) {
    execl(impostor.c_str(), "qz5", "0", static_cast<char*>(nullptr));
    _exit(4);
  }
  // Not waited for until the end: a defunct process named qz5.
  auto state = [](pid_t pid) {
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  };
  ASSERT_TRUE(XDesktop::poll(10, [&] { return state(zombie) == 'Z'; }));
  EXPECT_NE(readWholeFile("/proc/" + std::to_string(zombie) + "/stat").find("(qz5)"), std::string::npos);
  pid_t stranger = fork();
  ASSERT_GE(stranger, 0);
  if (stranger == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    execl(impostor.c_str(), "qz5", "60", static_cast<char*>(nullptr));
    _exit(4);
  }
  ASSERT_TRUE(XDesktop::poll(10, [&] {
    return readWholeFile("/proc/" + std::to_string(stranger) + "/stat").find("(qz5) S") != std::string::npos;
  })) << "another user's qz5 runs";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60, running)) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
  waitpid(zombie, nullptr, 0);
}

// A close at any moment of start-up ends the game as a close from the menu does, with what there
// is saved and the lock given back. Each row stops the game at its step, sends the signal and
// lets it go on; the log shows how far start-up had come.
TEST(StartupShutdownTest, CloseSignalAtAnyMomentOfStartUpEndsTheGame) {
  struct Moment {
    const char* step;
    int signal;
    const char* reached;     // in the log when start-up got that far; "" for no log at all
    const char* notReached;  // not in the log: start-up went no further
  };
  const Moment moments[] = {
      {"window", SIGTERM, "", ""},
      {"engine", SIGTERM, "", ""},
      {"application", SIGTERM, "Qov::Qov(): Started.", "Entering game loop."},
      {"first-frame", SIGTERM, "Entering game loop.", "Rendered "},
      {"screen:Loader:20", SIGTERM, "Loading resources...", "Multilanguage mode"},
      {"screen:Loader:20", SIGINT, "Loading resources...", "Multilanguage mode"},
      {"screen:ContextLanguageSelect:1", SIGTERM, "Multilanguage mode (-1).", "Global initialization complete"},
      {"screen:ContextIntro:1", SIGTERM, "Global initialization complete", "Main menu."},
      {"screen:ContextCrashReport:1", SIGTERM, "Global initialization complete", "Main menu."},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(std::string(moment.step) + (moment.signal == SIGINT ? " SIGINT" : " SIGTERM"));
    GameFolder game;
    if (std::string(moment.step) == "screen:ContextIntro:1") {
      // A player's language from an earlier start, saved by an old Mac editor (CR line ends).
      fs::create_directories(game.dataPath / "3.72");
      std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\rdefaultLanguage=2\r";
    }
    const fs::path crashLog = game.dataPath / "3.72" / "crash.QZ5.log";
    const bool bCrashReport = std::string(moment.step) == "screen:ContextCrashReport:1";
    if (bCrashReport) {
      // An earlier run's crash log: its report screen is stacked, never passed, when the close comes.
      fs::create_directories(game.dataPath / "3.72");
      std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary) << "[Qov]\ndefaultLanguage=0\n";
      std::ofstream(crashLog, std::ios::binary) << "an earlier run's log\n";
    }
    pid_t running = 0;
    ASSERT_TRUE(startStoppedAt(game, moment.step, running)) << game.log();
    EXPECT_FALSE(lockIsFree(game)) << "the stopped game holds the lock";
    // To the main thread: a signal sent to the process may be taken by another of its threads a
    // moment after the main thread goes on, which would let start-up take one more step first.
    syscall(SYS_tgkill, running, running, moment.signal);
    kill(running, SIGCONT);
    EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
    EXPECT_TRUE(lockIsFree(game));
    const std::string log = game.log();
    if (*moment.reached) {
      EXPECT_NE(log.find(moment.reached), std::string::npos) << log;
      EXPECT_EQ(log.find(moment.notReached), std::string::npos) << log;
      EXPECT_NE(log.find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << log;
      EXPECT_NE(userConfig(game).find("defaultLanguage="), std::string::npos) << "the configuration is saved";
    } else {
      EXPECT_EQ(log, "") << "closed before the engine existed";
    }
    if (std::string(moment.step) == "screen:ContextIntro:1") {
      // Read (the intro came without the flag screen) and written back with CR LF.
      EXPECT_NE(userConfig(game).find("[Qov]\r\ndefaultLanguage=2\r\n"), std::string::npos) << userConfig(game);
    }
    // The report was not sent and the network wizard never done: the files stay for the next start.
    if (bCrashReport) {
      EXPECT_EQ(readWholeFile(crashLog.string()), "an earlier run's log\n");
    }
  }
}

namespace {
// Xlib's client message event, declared here: Xlib's header defines macros (None, Bool, Status,
// True, ...) that would reach the other tests of a unity batch.
union XClientMessage {
  struct {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
  } message;
  long pad[24];  // the size of Xlib's XEvent
};
constexpr int kClientMessage = 33;

// Asks the window to close as a window manager does for its close box: a WM_DELETE_WINDOW client
// message, through the libX11 that SDL loads. The X server keeps it for the game even while the
// game is stopped.
bool sendWindowClose(const std::string& display, const std::string& windowId) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return false;
  auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto internAtom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
  auto sendEvent = reinterpret_cast<int (*)(void*, unsigned long, int, long, XClientMessage*)>(dlsym(x11, "XSendEvent"));
  auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  void* connection = openDisplay && internAtom && sendEvent && closeDisplay ? openDisplay(display.c_str()) : nullptr;
  bool sent = false;
  if (connection) {
    XClientMessage event{};
    event.message.type = kClientMessage;
    event.message.window = std::stoul(windowId, nullptr, 16);
    event.message.messageType = internAtom(connection, "WM_PROTOCOLS", 0);
    event.message.format = 32;
    event.message.data[0] = long(internAtom(connection, "WM_DELETE_WINDOW", 0));
    sent = sendEvent(connection, event.message.window, 0, 0, &event) != 0;
    closeDisplay(connection);  // flushes
  }
  dlclose(x11);
  return sent;
}
}  // namespace

// The window's close box while the engine starts, before the application exists: start-up goes
// no further, and the engine shuts down as at any close.
TEST(StartupShutdownTest, WindowCloseWhileTheEngineStartsEndsTheGame) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xwininfo", "xprop"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game;
  pid_t running = 0;
  ASSERT_TRUE(startStoppedAt(game, "application", running,
                             {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "PATH=/usr/bin:/bin"}))
      << game.log();
  const std::string window = desktop.window(DesktopGame::kTitle).id;
  ASSERT_FALSE(window.empty()) << desktop.run("xwininfo -root -tree");
  ASSERT_TRUE(sendWindowClose(desktop.display, window));
  kill(running, SIGCONT);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_TRUE(lockIsFree(game));
  const std::string log = game.log();
  EXPECT_NE(log.find("Qov::Qov(): Started."), std::string::npos) << log;
  EXPECT_EQ(log.find("Entering game loop."), std::string::npos) << log;
  EXPECT_NE(log.find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << log;
}

// A lock file left as a folder: the game says so and runs, a second copy is still refused and
// -U3stop still closes the running copy.
TEST(StartupShutdownTest, LockFileThatIsADirectoryIsReportedAndStillRefusesASecondCopy) {
  GameFolder game;
  fs::create_directories(game.dataPath / "3.72" / "QZ5.lock");
  const std::string errors = (game.root / "stderr.txt").string(), secondErrors = (game.root / "stderr2.txt").string();
  pid_t running = game.start({}, 0, {}, errors);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 60, running)) << game.log();
  const std::string report = "The lock file '" + (game.dataPath / "3.72" / "QZ5.lock").string() + "' is a folder";
  EXPECT_NE(readWholeFile(errors).find(report), std::string::npos) << readWholeFile(errors);
  EXPECT_NE(game.log().find("WARNING: " + report), std::string::npos) << game.log();
  EXPECT_EQ(GameFolder::waitExit(game.start({}, 0, {}, secondErrors), 30), 1);
  EXPECT_NE(readWholeFile(secondErrors).find("already running"), std::string::npos) << readWholeFile(secondErrors);
  const std::string stopErrors = (game.root / "stop.txt").string();
  EXPECT_EQ(GameFolder::waitExit(game.start({"-U3stop"}, 0, {}, stopErrors), 30), 0);
  EXPECT_NE(readWholeFile(stopErrors).find("asked the running copy (pid " + std::to_string(running) + ") to close."),
            std::string::npos)
      << readWholeFile(stopErrors);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0) << "-U3stop finds the copy that locked the folder";
  EXPECT_TRUE(fs::is_directory(game.dataPath / "3.72" / "QZ5.lock"));
}
