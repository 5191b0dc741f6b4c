// The real game started on a copy of its archive with the bytes of one entry damaged: it either
// starts (the damage is in something no check reads at start) or ends with code 255 and a fatal
// report that names the archive and the entry. No damage ends it any other way.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/FileManager.h"
#include "support/GameFolder.h"
#include "support/TestEngine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedArchiveProgram = "qz5_damagedwad";
constexpr int kDamagedArchiveStartLimit = 120;  // seconds; only a hang runs into it
constexpr int kDamagedEntries = 8;

// Until the game ends (its exit code, -2 for a signal) or reaches its menus (-1); -3 when
// neither happens in the limit.
int exitCodeOrMenus(GameFolder& game, pid_t pid) {
  for (int i = 0; i < kDamagedArchiveStartLimit * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (game.log().find("Global initialization complete") != std::string::npos) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -3;
}

}  // namespace

TEST(DamagedArchiveTest, ADamagedEntryEndsTheStartNamingItOrNotAtAll) {
  const fs::path archive = fs::path(QZ5_BINARY_DIR) / "bin" / "QZ5.dat";
  const std::string good = readWholeFile(archive.string());
  FileManager directory;
  directory.useWad(archive.string());
  std::vector<const WadEntry*> picked;
  std::vector<const WadEntry*> candidates;
  for (const WadEntry& e : directory.entries)
    if (e.storedSize >= 64) candidates.push_back(&e);
  ASSERT_GE(candidates.size(), size_t(kDamagedEntries));
  for (int k = 0; k < kDamagedEntries; ++k) picked.push_back(candidates[candidates.size() * k / kDamagedEntries]);

  int ended = 0;
  for (const WadEntry* e : picked) {
    SCOPED_TRACE(e->name);
    GameFolder game(kDamagedArchiveProgram);
    game.useSingleLanguageEdition();
    std::string bytes = good;
    for (uint32_t i = e->storedSize / 2; i < e->storedSize / 2 + 16; ++i) bytes[e->offset + i] ^= char(0xA5);
    fs::remove(game.root / "QZ5.dat");
    std::ofstream(game.root / "QZ5.dat", std::ios::binary) << bytes;

    const pid_t running = game.start();
    const int code = exitCodeOrMenus(game, running);
    if (code == -1) {
      kill(running, SIGTERM);
      EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
      continue;
    }
    ++ended;
    ASSERT_EQ(code, 255) << game.log();
    const std::string log = game.log();
    const size_t error = log.find("ErrorManager::error(): Error: ");
    ASSERT_NE(error, std::string::npos) << log;
    const std::string report = log.substr(error, log.find('\n', error) - error);
    EXPECT_NE(report.find("'" + e->name + "'"), std::string::npos) << report;
    EXPECT_NE(report.find("QZ5.dat'"), std::string::npos) << report;
  }
  EXPECT_GT(ended, 0) << "some damage is found at start";
}
