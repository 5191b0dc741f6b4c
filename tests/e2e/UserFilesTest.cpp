// The real game, headless, with each user file made unusable in each way: it starts, goes on to
// its menus, names the file in its log, loses none of the player's bytes and exits cleanly. A
// program file that is not a regular file ends the start with a message naming it. A kill while
// the game leaves loses nothing.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "engine/MemoryIniFile.h"
#include "engine/StringHelpers.h"
#include "frontend/CareerStats.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "net/Packet.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"
#include "support/UserFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "qz5_userfiles";
constexpr uid_t kNobody = 65534;
constexpr int kStartLimit = 120;  // seconds; only a hang runs into it

// A player's good files, made by the game's own classes: the profile list with one player and
// a wave save game, the settings record, and a user configuration.
struct GoodFiles {
  std::map<std::string, std::string> bytes;  // by file name
  std::string savegame;                       // its file name
};

GoodFiles makeGoodFiles() {
  GoodFiles good;
  RecordEngine engine;
  {
    HstRecord record;
    record.insertHighScore("Ada", 123456, 5, 1, true);
    ProfileManager list;
    list.createProfile("Ada");
    Packet packet(Packet::MODE_SKIP1);
    for (int32_t value : {2, 1, 1, 0}) packet.doInt(value);
    EXPECT_TRUE(list.current().saveSavegamePacket(ProfileData::SAVEGAME_WAVE, &packet));
    good.savegame = extractFileName(list.current().getSavegameFile(ProfileData::SAVEGAME_WAVE));
  }
  for (const std::string& name : {std::string("QZ5.pro"), std::string("QZ5.hst"), good.savegame})
    good.bytes[name] = readWholeFile(engine.dataFolder() + name);
  good.bytes["QZ5.cfg"] =
      "[Qov]\r\nwarning=Do NOT modify this file unless you are explicitly instructed to do so!\r\ndebugLevel=0\r\n"
      "debugCode=1\r\nmaxFrameDuration=0.5\r\ndefaultLanguage=-1\r\nbTickWhilePaused=No\r\n\r\n";
  return good;
}

// Hands the game's folder to the user the game runs as.
void giveTo(const fs::path& root, uid_t uid) {
  lchown(root.c_str(), uid, uid);
  for (const auto& entry : fs::recursive_directory_iterator(root)) lchown(entry.path().c_str(), uid, uid);
}

struct UserFile {
  const char* label;  // the case's name
  const char* what;
  bool bSavegame;
  size_t limit;
};

// One case per user file, so that the slow starts of each spread over the parallel test slots.
class UnusableUserFileTest : public ::testing::TestWithParam<UserFile> {};

}  // namespace

TEST_P(UnusableUserFileTest, IsSetAsideAndTheGameStarts) {
  const GoodFiles good = makeGoodFiles();
  ASSERT_EQ(good.bytes.size(), 4u);
  const UserFile& file = GetParam();
  for (const DamageCase& c : kDamageCases) {
    // A configuration cut short is still text: it is read as far as it goes (engine tests).
    if (c.damage == Damage::TRUNCATED && std::string(file.what) == "QZ5.cfg") continue;
    const std::string name = file.bSavegame ? good.savegame : file.what;
    SCOPED_TRACE(std::string(file.what) + ", " + c.what);
    GameFolder game(kProgram);
    game.useSingleLanguageEdition();
    const fs::path folder = game.dataPath / "3.72";
    fs::create_directories(folder);
    for (const auto& [other, bytes] : good.bytes) std::ofstream(folder / other, std::ios::binary) << bytes;
    const std::string path = (folder / name).string();
    const std::string bytes = makeDamaged(path, c.damage, good.bytes.at(name), file.limit);
    // The permission case only bites a user who is not root.
    const bool bDropRoot = c.damage == Damage::UNREADABLE && geteuid() == 0;
    if (bDropRoot) giveTo(game.root, kNobody);

    pid_t running = game.start({}, bDropRoot ? kNobody : 0);
    ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
    kill(running, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
    const std::string log = game.log();
    EXPECT_NE(log.find("Done. Clean exit."), std::string::npos);
    const std::string named = file.bSavegame ? "Kept '" + path + "' as '" : "WARNING: '" + path + "' could not be used (";
    EXPECT_NE(log.find(named), std::string::npos) << log;
    EXPECT_TRUE(originalKept(path, c.damage, bytes)) << contentAt(path);
    // What stands there now is the game's own good file (or nothing, for a save game).
    if (!file.bSavegame) {
      EXPECT_EQ(contentAt(path).rfind("file:", 0), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    UserFilesTest, UnusableUserFileTest,
    ::testing::Values(UserFile{"Profiles", "QZ5.pro", false, 64 + 4 + compressBound(ProfileManager::BODY_SIZE)},
                      UserFile{"HighScores", "QZ5.hst", false, 64 + 4 + compressBound(HstRecord::STORED_SIZE)},
                      UserFile{"Configuration", "QZ5.cfg", false, MemoryIniFile::MAX_USER_FILE_SIZE},
                      UserFile{"SaveGame", "save game", true, 16 + 4 * CareerStats::STORED_SIZE + 4096}),
    [](const ::testing::TestParamInfo<UserFile>& info) { return std::string(info.param.label); });

// Links planted in the data folder (at the log, at the user files' temporary names, at a user
// file itself) while or before the game runs: the game writes its own files in their place and
// never through them, so what they point at stays as it was.
TEST(UserFilesTest, LinksInTheDataFolderAreNeverWrittenThrough) {
  GameFolder game(kProgram);
  game.useSingleLanguageEdition();
  const fs::path folder = game.dataPath / "3.72";
  const fs::path outside = game.root / "outside";
  fs::create_directories(outside);
  auto plant = [&](const fs::path& link) {
    const fs::path target = outside / link.filename();
    std::ofstream(target, std::ios::binary) << "not the game's";
    fs::remove_all(link);
    fs::create_symlink(target, link);
  };
  plant(game.root / "QZ5.log");
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  for (const char* name : {"QZ5.pro.tmp", "QZ5.hst.tmp", "QZ5.cfg.tmp", "QZ5.hst"}) plant(folder / name);
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  for (const auto& entry : fs::directory_iterator(outside))
    EXPECT_EQ(readWholeFile(entry.path().string()), "not the game's") << entry.path();
  EXPECT_EQ(fs::symlink_status(game.root / "QZ5.log").type(), fs::file_type::regular);
  EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos);
  for (const char* name : {"QZ5.pro", "QZ5.hst", "QZ5.cfg"}) {
    EXPECT_EQ(fs::symlink_status(folder / name).type(), fs::file_type::regular) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / (std::string(name) + ".tmp")))) << name;
  }
}

// A data folder that turns read-only while the game runs: the saves at exit fail, each is
// logged, the files written before stay whole, and the game still leaves cleanly, with an exit
// status that tells of the failure.
TEST(UserFilesTest, AReadOnlyDataFolderLosesNothingAndTheGameLeavesCleanly) {
  GameFolder game(kProgram);
  game.useSingleLanguageEdition();
  const fs::path folder = game.dataPath / "3.72";
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  kill(running, SIGTERM);
  ASSERT_EQ(GameFolder::waitExit(running, 60), 0);
  std::map<std::string, std::string> before;
  for (const char* name : {"QZ5.pro", "QZ5.hst", "QZ5.cfg"}) before[name] = contentAt((folder / name).string());

  // Only a process that is not root is stopped by the folder's mode.
  const uid_t user = geteuid() == 0 ? kNobody : geteuid();
  if (geteuid() == 0) giveTo(game.root, kNobody);
  fs::remove(game.root / "QZ5.log");
  running = game.start({}, user);
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 1);
  chmod(folder.c_str(), 0775);
  const std::string log = game.log();
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos) << log;
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(contentAt((folder / name).string()), bytes) << name;
    const size_t at = log.find(std::string("/") + name + "' (Permission denied).");
    EXPECT_NE(at, std::string::npos) << name << "\n" << log;
    EXPECT_NE(log.rfind("WARNING: Could not write '" + folder.string(), at), std::string::npos) << name;
  }
}

// Program files are not the player's: one that is not a regular file ends the start at once
// (no hang on a pipe) with a message naming it.
TEST(UserFilesTest, ProgramFilesThatAreNotRegularFilesEndTheStartNamingThem) {
  for (const char* name : {"QZ5.cfg.static", "QZ5.dat"}) {
    for (bool bPipe : {true, false}) {
      SCOPED_TRACE(std::string(name) + (bPipe ? ", pipe" : ", folder"));
      GameFolder game(kProgram);
      const fs::path path = game.root / name;
      fs::remove(path);
      if (bPipe)
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
      else
        fs::create_directory(path);
      EXPECT_EQ(GameFolder::waitExit(game.start(), kStartLimit), 255);
      EXPECT_NE(game.log().find("File './" + std::string(name) + "' could not be opened: not a regular file."),
                std::string::npos)
          << game.log();
    }
  }
}

// The game killed at a random moment while it leaves (settings, profiles and configuration are
// written then): its next start finds every file whole and takes it without a warning.
TEST(UserFilesTest, AKillDuringTheExitSaveLosesNothing) {
  GameFolder game(kProgram);
  game.useSingleLanguageEdition();
  const fs::path folder = game.dataPath / "3.72";
  std::mt19937 random(1212);
  // A first start that leaves cleanly: every file then has an old version for a kill to keep.
  pid_t running = game.start();
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  kill(running, SIGTERM);
  ASSERT_EQ(GameFolder::waitExit(running, 60), 0);
  running = game.start();
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    kill(running, SIGTERM);
    // Half of the kills aim at the configuration, written late in the shutdown.
    if (round % 2 == 1) game.waitForLog("Qov::~Qov(): Initiating shutdown...", 60, running);
    usleep(useconds_t(random() % (round % 2 == 1 ? 20000 : 300000)));  // a random moment
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    for (const char* name : {"QZ5.pro", "QZ5.hst", "QZ5.cfg"})
      EXPECT_EQ(contentAt((folder / name).string()).rfind("file:", 0), 0u) << name;

    fs::remove(game.root / "QZ5.log");  // the next start's log only
    running = game.start();
    ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
    const std::string log = game.log();
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_TRUE(setAsideCopies((folder / "QZ5.pro").string()).empty());
    EXPECT_TRUE(setAsideCopies((folder / "QZ5.hst").string()).empty());
    EXPECT_TRUE(setAsideCopies((folder / "QZ5.cfg").string()).empty());
  }
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
}
