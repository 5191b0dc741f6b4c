// The full engine's start-up, configuration and shutdown, and the fatal path with a device.
#include "engine/Qov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/FileManager.h"
#include "engine/MemoryIniFile.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "platform/win32/Win32MessageBox.h"
#include "support/FullEngine.h"
#include "support/ProbeObject.h"
#include "support/UserFiles.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t countOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The "key=value" lines of one section of an ini text, in file order.
std::vector<std::string> sectionLines(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  size_t at = text.find("[" + section + "]");
  // A missing section gives an empty list, the same answer as a section without entries.
  if (at == std::string::npos) return lines;
  at = text.find('\n', at);
  // Here `at` stands on the line end before the line to be read. The loop stops at the end of the
  // text or at a line that opens with '[', the next section's header.
  while (at != std::string::npos && at + 1 < text.size() && text[at + 1] != '[') {
    size_t end = text.find('\n', at + 1);
    // Takes what lies between the two line ends: with at=5 and end=12 the length is 12-5-1=6,
    // characters 6 to 11. A last line without a line end runs to the end of the text.
    std::string line = text.substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end;
  }
  return lines;
}

}  // namespace

// Starts without a configuration file, so the values checked first are the built-in defaults, then
// changes one of them and reads the file that the shutdown writes.
TEST(QovTest, FirstRunWritesTheEngineSectionWithItsDefaults) {
  FullEngineFolder folder;
  ASSERT_FALSE(std::filesystem::exists(folder.userConfigPath()));
  {
    FullEngine full(folder);
    Qov& engine = *full.engine;
    EXPECT_EQ(qov, &engine);
    EXPECT_TRUE(engine.bDebugLocked);
    EXPECT_EQ(engine.debugLevel, 0);
    EXPECT_DOUBLE_EQ(engine.maxFrameDuration, 0.5);
    EXPECT_EQ(engine.defaultLanguage, -1);
    EXPECT_FALSE(engine.bTickWhilePaused);
    EXPECT_EQ(engine.qovMode, Qov::MODE_OK);
    EXPECT_TRUE(engine.bFocus);
    EXPECT_DOUBLE_EQ(engine.timer.period, 0.001);
    EXPECT_DOUBLE_EQ(engine.timer.last, engine.timer.prev);
    EXPECT_NE(engine.osName, "unknown");
    ASSERT_NE(engine.pQovGraphics, nullptr);
    ASSERT_NE(engine.timeKeeper, nullptr);
    EXPECT_NE(engine.pQovGraphics->dxDevice, nullptr);
    EXPECT_EQ(folder.logMessages().back(), "Qov::Qov(): Started.");
    // The value the program ends with is the one written back.
    engine.defaultLanguage = 2;
    // Shut down by hand, inside the block, so that the cleared global can be checked. The file is
    // read after this because the shutdown is what saves it.
    full.shutdown();
    EXPECT_EQ(qov, nullptr);
  }
  std::string config = readWholeFile(folder.userConfigPath());
  std::map<std::string, std::string> keys;
  for (const std::string& line : sectionLines(config, "Qov")) {
    size_t equals = line.find('=');
    // Splits at the first '=', so a value may contain more of them. A line without one becomes a
    // key with an empty value.
    keys[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
  }
  // Stops the test on a missing or an extra key. It has to come before the lookups below, since
  // operator[] on a map adds the keys it does not find.
  ASSERT_EQ(keys.size(), 6u) << config;
  // rfind with start position 0 can only match at the very beginning, which makes this a "starts
  // with" check; the rest of the warning text is left open.
  EXPECT_EQ(keys["warning"].rfind("You may edit [Online] webHost and masterServer and [Qov] defaultLanguage", 0), 0u)
      << keys["warning"];
  EXPECT_EQ(keys["debugLevel"], "0");
  EXPECT_EQ(keys["debugCode"], "1");
  // Compared as a number, so the count of decimals written to the file does not matter.
  EXPECT_DOUBLE_EQ(std::stod(keys["maxFrameDuration"]), 0.5);
  EXPECT_EQ(keys["defaultLanguage"], "2");
  EXPECT_EQ(keys["bTickWhilePaused"], "No");
  EXPECT_FALSE(sectionLines(config, "QovGraphics").empty()) << config;
}

// The level from the file counts only together with code 31847. With 31846, one less, level 3 is
// read as 0, the overlay stays empty and the shutdown lists no leaked objects.
TEST(QovTest, DebugCodeUnlocksTheDebugDisplaysAndTheLeakList) {
  struct Case {
    int code, level;
    bool bLocked;
    int expectedLevel;
    size_t overlayLines;
  };
  const Case cases[] = {{31847, 1, false, 1, 1}, {31847, 3, false, 3, 6}, {31846, 3, true, 0, 0}, {1, 1, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(stringFormat("debugCode=%d debugLevel=%d", c.code, c.level));
    FullEngineFolder folder;
    folder.writeUserConfig(stringFormat("[Qov]\r\ndebugLevel=%d\r\ndebugCode=%d\r\n%s", c.level, c.code,
                                        kWindowedGraphicsText));
    // Declared outside the engine's block so that the object is still alive when the engine shuts
    // down. That makes it show up as a leak without really being one.
    std::unique_ptr<ProbeObject> leaked;
    std::string leakedClass;
    {
      FullEngine full(folder);
      EXPECT_EQ(full.engine->bDebugLocked, c.bLocked);
      EXPECT_EQ(full.engine->debugLevel, c.expectedLevel);
      // The leaked object is created after the engine; it outlives it.
      leaked = std::make_unique<ProbeObject>(nullptr, "leaked");
      leakedClass = leaked->getClass()->name;
      // The overlay is read after one frame has run; the expected number of lines depends on the
      // debug level, 1 line at level 1 and 6 at level 3.
      full.engine->frame(nullptr);
      EXPECT_EQ(full.engine->statisticsOverlay().size(), c.overlayLines);
    }
    // The engine let go of the entry without touching the object.
    EXPECT_EQ(leaked->objectListEntry.parent, nullptr);
    // Destroyed only now, after the check that its list entry has no parent left; its destructor
    // runs with the engine already gone.
    leaked.reset();

    std::vector<std::string> log = folder.logMessages();
    auto header = std::find(log.begin(), log.end(), "Qov::~Qov(): Objects still allocated (memory leaks?):");
    auto done = std::find(log.begin(), log.end(), "Qov::~Qov(): Done. Clean exit.");
    ASSERT_NE(done, log.end());
    if (c.bLocked) {
      EXPECT_EQ(header, log.end());
    } else {
      ASSERT_NE(header, log.end());
      // Searches only between the header and the closing line, so the class name must be part of
      // the leak list and not of some other message.
      EXPECT_NE(std::find(header, done, "Qov::~Qov(): " + leakedClass), done);
      // The header must directly follow step 14 of the shutdown, which pins the place of the list
      // among the steps.
      EXPECT_EQ(*(header - 1), "Qov::~Qov(): 14...");
    }
  }
}

// Values from the static file reach the engine, and singleLanguage is accepted from 0 to 7. A
// value outside becomes 0 and not the nearest end: 8 gives 0, where a plain clamp would give 7.
TEST(QovTest, StaticFileValuesAndTheLanguageClamp) {
  struct Case {
    const char* singleLanguage;
    int expected;
  };
  const Case cases[] = {{"8", 0}, {"-1", 0}, {"7", 7}, {"0", 0}, {"3", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.singleLanguage);
    FullEngineFolder folder;
    folder.writeUserConfig(kWindowedGraphicsText);
    folder.writeStaticConfig(stringFormat("[Language]\r\nbMultilanguage=Yes\r\nsingleLanguage=%s\r\n[Edition]\r\n"
                                          "bHoliday=Yes\r\n[Graphics]\r\nditherDepth=32\r\n[Input]\r\n"
                                          "hardwareMouseScaling=1.5\r\n",
                                          c.singleLanguage));
    FullEngine full(folder);
    EXPECT_EQ(full.engine->singleLanguage, c.expected);
    EXPECT_TRUE(full.engine->bMultilanguage);
    EXPECT_TRUE(full.engine->bHoliday);
    EXPECT_EQ(full.engine->ditherDepth, 32);
    EXPECT_DOUBLE_EQ(full.engine->hardwareMouseScaling, 1.5);
  }
}

// ConfigurationRangeTest holds the hostile values of every ranged key.
TEST(QovTest, MaxFrameDurationOutsideItsRangeIsClamped) {
  struct Case {
    const char* value;
    double expected;
    bool bWarning;
  };
  // Too small becomes 0.01 and too large becomes 1.0. The upper end itself is allowed, so "1"
  // passes without a warning. "nan" has no nearest end and falls back to the default 0.5.
  const Case cases[] = {{"0.25", 0.25, false}, {"1", 1.0, false}, {"0", 0.01, true}, {"-2", 0.01, true},
                        {"2", 1.0, true}, {"nan", 0.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FullEngineFolder folder;
    folder.writeUserConfig(stringFormat("[Qov]\r\nmaxFrameDuration=%s\r\n%s", c.value, kWindowedGraphicsText));
    FullEngine full(folder);
    EXPECT_DOUBLE_EQ(full.engine->maxFrameDuration, c.expected);
    // "is out of range (...)", or for nan "is not a number"
    EXPECT_EQ(contains(folder.logText(), "[Qov] maxFrameDuration=" + std::string(c.value) + " is "), c.bWarning)
        << folder.logText();
  }
}

// Covers both sides of the division by the frame count: an engine closed before its first frame
// writes no average, and one that ran two frames writes it.
TEST(QovTest, FrameCountLineOnlyAfterTickedFrames) {
  {
    FullEngineFolder folder;
    folder.writeUserConfig(kWindowedGraphicsText);
    FullEngine full(folder);
    full.shutdown();
    EXPECT_FALSE(contains(folder.logText(), "Rendered ")) << folder.logText();
    EXPECT_TRUE(contains(folder.logText(), "Qov::~Qov(): Done. Clean exit."));
  }
  {
    FullEngineFolder folder;
    folder.writeUserConfig(kWindowedGraphicsText);
    FullEngine full(folder);
    full.engine->frame(nullptr);
    full.engine->frame(nullptr);
    ASSERT_EQ(full.engine->frameNumber, 2);
    // Built before the shutdown, because the engine holding busyTimeTotal is gone afterwards. The
    // total is in seconds: 0.005 over two frames gives 1000*0.005/2, printed as 2.5ms.
    std::string expected = stringFormat("Qov::~Qov(): Rendered 2 frames, avg=%.1lfms.",
                                        double(float(1000.0 * full.engine->busyTimeTotal / 2)));
    full.shutdown();
    std::vector<std::string> log = folder.logMessages();
    auto start = std::find(log.begin(), log.end(), "Qov::~Qov(): Initiating shutdown...");
    ASSERT_NE(start, log.end());
    ASSERT_NE(start + 1, log.end());
    // The average must be the very next message after the shutdown's first line.
    EXPECT_EQ(*(start + 1), expected);
  }
}

namespace {
// Carries the folder's path from the parent process to the death test's child.
constexpr const char* kCrashFolderVariable = "QZ5_TEST_CRASH_FOLDER";

// Writes the message box to stderr, because that is the stream of the child which EXPECT_EXIT
// matches against its pattern.
void printMessageBox(const char* text, const char* caption, UINT type) {
  std::fprintf(stderr, "message box '%s' type 0x%08x: %s\n", caption, type, text);
}
}  // namespace

// The death test's child runs the test again from the start: it finds the parent's folder through
// the environment, so both look at the same files.
TEST(QovDeathTest, FatalErrorWithADeviceSavesTheCrashScreenshotAndLog) {
  // The style flag is global to the test program, so the old value is kept here and put back at
  // the end for the tests that follow.
  std::string previousStyle = ::testing::FLAGS_gtest_death_test_style;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";  // GL worker threads do not survive fork
  // Filled only in the parent. In the child it stays null, so the child works in the parent's
  // folder without making one of its own.
  std::unique_ptr<TempFolder> own;
  std::string path;
  if (const char* inherited = std::getenv(kCrashFolderVariable)) {
    path = inherited;
  } else {
    own = std::make_unique<TempFolder>();
    path = own->path();
  }
  // Must be set before EXPECT_EXIT starts the child, which inherits the environment as it is at
  // that moment.
  ScopedEnvironment shared(kCrashFolderVariable, path);
  {
    FullEngineFolder folder(path);
    folder.writeUserConfig(kWindowedGraphicsText);
    // The block runs in the child alone: it paints the back buffer opaque blue (0xFF0000FF is
    // alpha, red, green, blue), then raises the fatal error. The parent waits for exit code 255
    // and checks the child's stderr.
    EXPECT_EXIT(
        {
          FullEngine full(folder);
          IDirect3DDevice8* device = full.engine->pQovGraphics->dxDevice;
          device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
          setMessageBoxObserverForTests(printMessageBox);
          ErrorManager::setThrowForTests(false);
          ErrorManager::error("Crash number %d.", 7);
        },
        ::testing::ExitedWithCode(255), "message box 'Error' type 0x00010010: Crash number 7\\.");

    // Only the parent gets this far; it inspects the files the child left in the shared folder.
    std::string crashLog = readWholeFile(folder.dataFolder() + "crash.QZ5.log");
    size_t error = crashLog.find("ErrorManager::error(): Crash number 7.\r\n");
    ASSERT_NE(error, std::string::npos) << crashLog;
    EXPECT_LT(error, crashLog.find("ErrorManager::error(): Forced exit.\r\n"));
    // The device was still there: no shutdown ran, the screenshot holds the back buffer.
    EXPECT_FALSE(contains(crashLog, "Initiating shutdown"));
    std::string jpeg = readWholeFile(folder.dataFolder() + "crash.QZ5.jpg");
    ASSERT_GT(jpeg.size(), 3u);
    // A JPEG opens with the marker FF D8, and the next marker starts with FF.
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    MemoryImageFile image(folder.dataFolder() + "crash.QZ5.jpg");
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);
    // Two opposite corners and the middle show that the whole picture was saved, not just a part.
    // JPEG is lossy, so each channel may be off by up to 15: red and green 0 to 15, blue 240 to
    // 255.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{400, 300}, std::pair{799, 599}}) {
      uint32_t pixel = image.pixel(x, y);
      EXPECT_LT((pixel >> 16) & 0xFF, 16u) << std::hex << pixel;
      EXPECT_LT((pixel >> 8) & 0xFF, 16u) << std::hex << pixel;
      EXPECT_GT(pixel & 0xFF, 239u) << std::hex << pixel;
    }
  }
  ::testing::FLAGS_gtest_death_test_style = previousStyle;
}

// A user configuration that cannot be used is moved aside with one WARNING naming it; the engine
// starts on its defaults and writes them at shutdown, and the player's file is still there.
TEST(QovTest, UnusableUserConfigurationIsSetAsideAndStartUpGoesOn) {
  // Its debugLevel, debugCode and maxFrameDuration all differ from the defaults, so finding 0,
  // locked and 0.5 later proves that nothing was taken from the damaged file.
  const std::string good = std::string("[Qov]\r\nwarning=Do NOT modify this file unless you are explicitly instructed "
                                       "to do so!\r\ndebugLevel=3\r\ndebugCode=31847\r\nmaxFrameDuration=0.25\r\n"
                                       "defaultLanguage=-1\r\nbTickWhilePaused=No\r\n\r\n") +
                           kWindowedGraphicsText;
  for (const DamageCase& c : kDamageCases) {
    if (c.damage == Damage::UNREADABLE && geteuid() == 0) continue;  // root reads it; see the e2e test
    if (c.damage == Damage::TRUNCATED) continue;  // still text: read as far as it goes (below)
    SCOPED_TRACE(c.what);
    FullEngineFolder folder;
    // No engine has run in this folder yet, so the directory must exist before the damaged file
    // can be placed in it.
    std::filesystem::create_directories(folder.dataFolder());
    const std::string path = folder.userConfigPath();
    const std::string bytes = makeDamaged(path, c.damage, good, MemoryIniFile::MAX_USER_FILE_SIZE);
    // Makes sure the flipped bytes really no longer pass as text; otherwise this case would test
    // an ordinary readable file.
    if (c.damage == Damage::FLIPPED) {
      ASSERT_FALSE(MemoryIniFile::isText(bytes.data(), bytes.size()));
    }
    {
      FullEngine full(folder);
      EXPECT_EQ(full.engine->debugLevel, 0);
      EXPECT_TRUE(full.engine->bDebugLocked);
      EXPECT_DOUBLE_EQ(full.engine->maxFrameDuration, 0.5);
      ASSERT_EQ(full.engine->fileManager->setAsideNotices.size(), 1u);
    }
    // Read after the engine has closed, so the count of one warning covers the start-up and the
    // shutdown together.
    const std::string log = folder.logText();
    EXPECT_EQ(countOf(log, "WARNING"), 1u) << log;
    EXPECT_EQ(countOf(log, "WARNING: '" + path + "' could not be used ("), 1u) << log;
    EXPECT_TRUE(originalKept(path, c.damage, bytes));
    // The old path now holds a new file with the locked code 1, while the damaged bytes are looked
    // for by originalKept().
    EXPECT_TRUE(contains(readWholeFile(path), "debugCode=1\r\n"));
  }
}

// A configuration edited by hand is 8-bit text: comments, stray lines, letters above ASCII and a
// last line cut short are read past, every entry that is whole counts, and nothing is set aside.
TEST(QovTest, HandEditedUserConfigurationIsReadAsText) {
  // Every row sets code 31847, without which debugLevel would read as 0 whatever the file says.
  // Settings a row leaves out, or cuts short, are expected at their defaults, 0 and 0.5.
  const struct {
    const char* what;
    std::string text;
    int debugLevel;
    double maxFrameDuration;
  } cases[] = {
      {"comment lines", "; mine\r\n# also mine = yes\r\n[Qov]\r\ndebugCode=31847\r\ndebugLevel=2\r\n", 2, 0.5},
      {"a stray line", "[Qov]\r\nthis is not an entry\r\ndebugCode=31847\r\nmaxFrameDuration=0.25\r\n", 0, 0.25},
      {"Latin-1 and UTF-8 letters, DEL", "[Online]\r\nnote=caf\xE9 \xC3\xA9t\xC3\xA9 \x7F\r\n[Qov]\r\ndebugCode=31847\r\n"
                                          "debugLevel=1\r\n", 1, 0.5},
      {"cut inside a key", "[Qov]\r\ndebugCode=31847\r\ndebugLevel=3\r\nmaxFrameDur", 3, 0.5},
      {"a header cut short", "[Qov]\r\ndebugCode=31847\r\nmaxFrameDuration=0.125\r\n[QovGra", 0, 0.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FullEngineFolder folder;
    // The added line end closes a last line that was cut short. Without it, "maxFrameDur" or
    // "[QovGra" would run into the first line of the graphics text.
    folder.writeUserConfig(c.text + "\r\n" + kWindowedGraphicsText);
    {
      FullEngine full(folder);
      EXPECT_EQ(full.engine->debugLevel, c.debugLevel);
      EXPECT_DOUBLE_EQ(full.engine->maxFrameDuration, c.maxFrameDuration);
      // Checked twice: here in the running engine's notices, and after the shutdown by looking for
      // copies on disk.
      EXPECT_TRUE(full.engine->fileManager->setAsideNotices.empty());
    }
    EXPECT_EQ(countOf(folder.logText(), "WARNING"), 0u) << folder.logText();
    EXPECT_TRUE(setAsideCopies(folder.userConfigPath()).empty());
    const std::string saved = readWholeFile(folder.userConfigPath());
    // The file has been rewritten by the shutdown, so this shows that the unlocking code survives
    // a save.
    EXPECT_TRUE(contains(saved, "debugCode=31847\r\n")) << saved;
    EXPECT_FALSE(contains(saved, "; mine")) << "comments are not kept";
  }
}

// Temporary files left by a kill during an earlier write are gone once the engine has started.
TEST(QovTest, StartUpRemovesStrayTemporaryFiles) {
  FullEngineFolder folder;
  folder.writeUserConfig(kWindowedGraphicsText);
  // Each stream is a temporary that closes at the end of the statement, so both files are complete
  // on disk before the engine starts.
  for (const char* name : {"QZ5.pro.tmp", "QZ5.cfg.tmp"}) std::ofstream(folder.dataFolder() + name) << "half";
  FullEngine full(folder);
  EXPECT_FALSE(std::filesystem::exists(folder.dataFolder() + "QZ5.pro.tmp"));
  EXPECT_FALSE(std::filesystem::exists(folder.dataFolder() + "QZ5.cfg.tmp"));
  EXPECT_TRUE(contains(folder.logText(), "Removed 'QZ5.pro.tmp', left by a write that did not finish."));
}
