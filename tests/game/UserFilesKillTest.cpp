// A game killed (SIGKILL) at a random moment while it saves: after a wave, at the end of a game
// and when the player list changes. The game runs in a child process that saves over and over;
// whenever the kill lands, every file is a whole version (the old one or the new one) that the
// game's own loaders take without a warning, and no save-game flag points at a missing file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/GameCheckpoints.h"
#include "support/RecordFiles.h"
#include "support/SoloSession.h"

namespace {

enum class Save { WAVE, GAME_OVER, PROFILE_CHANGE };

class UserFilesKillTest : public SoloSession {
protected:
  // One save of the kind, the k-th of the child's run.
  void saveOnce(Save kind, int k) {
    if (kind == Save::PROFILE_CHANGE) {
      ProfileManager& list = *app->profileManager;
      if (list.countProfiles() < ProfileManager::PROFILE_COUNT)
        list.createProfile("P" + std::to_string(k));
      else
        list.deleteProfile(k % ProfileManager::PROFILE_COUNT);
      list.saveFile();
      return;
    }
    const int planet = 2 + k % 3;
    onServer([&] {
      GameController* gc = serverGc();
      gc->totalWave = 10 * (planet - 1) + 1;
      gc->planet = planet;
      gc->wave = 0;
      GameCheckpoints::saveCheckpoint(gc, true);
      if (kind == Save::GAME_OVER) GameCheckpoints::recordGameEnd(gc, k % 2 == 1);
    });
  }

  // Starts a child that saves until it is killed; returns once it has saved `warmUp` times,
  // with the end of the pipe it reports on (kept open so that reporting never stops it).
  pid_t startSaving(Save kind, int warmUp, int& reports) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      for (int k = 1; k < 1000000; ++k) {
        saveOnce(kind, k);
        if (write(fds[1], &k, sizeof(k)) != sizeof(k)) break;
      }
      _exit(0);
    }
    close(fds[1]);
    for (int k = 0, done = 0; done < warmUp && read(fds[0], &k, sizeof(k)) == sizeof(k);) done = k;
    reports = fds[0];
    return child;
  }

  // The files as the game would find them at its next start.
  void expectWholeFiles() {
    const size_t logBefore = engine.logText().size();
    {
      HstRecord record;
      ProfileManager list;
      for (ProfileData& profile : list.profiles)
        for (int kind : {ProfileData::SAVEGAME_WAVE, ProfileData::SAVEGAME_PLANET})
          if (profile.savegameExists[kind]) {
            EXPECT_TRUE(std::filesystem::exists(profile.getSavegameFile(kind))) << profile.getName() << " " << kind;
          }
      EXPECT_FALSE(list.bFileLeft);
    }
    const std::string logged = engine.logText().substr(logBefore);
    EXPECT_EQ(countOf(logged, "WARNING"), 0u) << logged;
    for (const auto& entry : std::filesystem::directory_iterator(engine.dataFolder()))
      EXPECT_NE(entry.path().extension(), ".bad") << "nothing was found damaged: " << entry.path();
  }
};

TEST_F(UserFilesKillTest, EveryFileIsWholeWheneverTheKillLands) {
  startGame();
  ASSERT_TRUE(saveUserRecords());
  std::mt19937 random(1212);
  for (int round = 0; round < 20; ++round) {
    for (Save kind : {Save::WAVE, Save::GAME_OVER, Save::PROFILE_CHANGE}) {
      SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(int(kind)));
      int reports = -1;
      pid_t child = startSaving(kind, 1 + int(random() % 4), reports);
      ASSERT_GT(child, 0);
      usleep(useconds_t(random() % 3000));  // a random moment, not a wait for anything
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      close(reports);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed while it was saving";
      expectWholeFiles();
      // Left-overs of the cut write go as they do at a start.
      FileManager::removeStrayTemporaries(engine.dataFolder());
    }
  }
}

}  // namespace
