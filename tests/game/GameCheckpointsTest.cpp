// Checkpoints of a solo game: what a finished wave and a finished planet save, how the next
// game continues from them, what a damaged save game falls back to, and the end-of-game record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

#include "engine/MD5Digest.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/GameCheckpoints.h"
#include "support/RecordFiles.h"
#include "support/SoloSession.h"
#include "support/TestEngine.h"
#include "support/UserFiles.h"

namespace {

class GameCheckpointsTest : public SoloSession {
protected:
  // The server's controller as the flow leaves it after a wave, then the checkpoint step.
  void finishWave(int totalWave, int planet, int wave, bool planetStart) {
    onServer([&] {
      GameController* gc = serverGc();
      gc->totalWave = totalWave;
      gc->planet = planet;
      gc->wave = wave;
      GameCheckpoints::saveCheckpoint(gc, planetStart);
    });
  }
};

TEST_F(GameCheckpointsTest, WaveAndPlanetCheckpointsFollowTheFlow) {
  startGame();
  struct Case {
    const char* what;
    int totalWave, planet, wave;
    bool planetStart, wave0Saved, planetSaved;
  } cases[] = {
      {"prologue ended", 1, 1, 0, true, false, false},
      {"planet 1 wave 0 cleared", 2, 1, 1, false, true, false},
      {"planet 3 boss cleared", 31, 4, 0, true, true, true},
  };
  for (const Case& k : cases) {
    profile().savegameExists[0] = profile().savegameExists[1] = 0;
    finishWave(k.totalWave, k.planet, k.wave, k.planetStart);
    EXPECT_EQ(profile().savegameExists[0] != 0, k.wave0Saved) << k.what;
    EXPECT_EQ(profile().savegameExists[1] != 0, k.planetSaved) << k.what;
  }
}

TEST_F(GameCheckpointsTest, ANewGameContinuesFromTheWaveCheckpoint) {
  startGame();
  withRole(manager->server, [&] { serverRoot()->findSoloPlayerInfo()->score = 12345; });
  serverGc()->difficulty = 1;
  serverGc()->gameStats.enemiesKilled = 77;
  finishWave(31, 4, 0, true);
  endGame();

  startGame();
  EXPECT_EQ(serverGc()->planet, 4);
  EXPECT_EQ(serverGc()->totalWave, 31);
  EXPECT_EQ(serverGc()->difficulty, 1);
  EXPECT_EQ(serverGc()->gameStats.enemiesKilled, 77);
  ASSERT_NE(serverRoot()->savegames[0], nullptr);
  frames(150);  // the title of the planet after 3 s, once the player has joined
  EXPECT_EQ(serverGc()->state, 4);
  withRole(manager->server, [&] { EXPECT_EQ(serverRoot()->findSoloPlayerInfo()->score, 12345); });
}

TEST_F(GameCheckpointsTest, OutOfRangeSaveGamesFallBackWithAWarning) {
  startGame();
  finishWave(31, 4, 0, true);  // both kinds on disk
  endGame();
  // A wave checkpoint whose digest is right but whose planet is 13.
  Packet bad(Packet::MODE_SKIP1);
  int32_t v[] = {121, 13, 0, 0};
  for (int32_t& x : v) bad.doInt(x);
  ASSERT_TRUE(profile().saveSavegamePacket(0, &bad));

  startGame();
  EXPECT_NE(engine.logText().find("WARNING: Corrupted saved game. Discarding."), std::string::npos);
  ASSERT_EQ(serverRoot()->savegames[0], nullptr);
  ASSERT_NE(serverRoot()->savegames[1], nullptr);
  EXPECT_EQ(serverGc()->planet, 4);
  EXPECT_EQ(serverGc()->gameStats.enemiesKilled, 0);
}

TEST_F(GameCheckpointsTest, PlayableSaveGamesAreThoseInRange) {
  auto bytes = [](int kind, std::vector<int32_t> ints) {
    Packet p(Packet::MODE_SKIP1);
    for (size_t i = 0; i < ints.size(); i++) {
      p.doInt(ints[i]);
      if (i == 3) {
        float progress[2] = {0.5f, 0.25f};
        p.doBytes(progress, 8);
      }
      if (i == 4 && kind == 0) {
        std::vector<uint8_t> stats(2 * CareerStats::STORED_SIZE);
        p.doBytes(stats.data(), static_cast<int>(stats.size()));
      }
    }
    return std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize());
  };
  // Controller: totalWave, planet, wave, difficulty, cheats; player (kind 0): score, lives,
  // food, missiles, next life, step; ship: weapon type, firepower.
  struct Case {
    const char* what;
    int kind;
    std::vector<int32_t> ints;
    bool playable;
  } cases[] = {
      {"wave checkpoint", 0, {2, 1, 1, 1, 0, 100, 5, 7, 2, 3000000, 3000000, 0, 3}, true},
      {"planet checkpoint", 1, {31, 4, 0, 2, 1, 6, 20}, true},
      {"prologue", 1, {0, 0, 0, 0, 0, 0, 0}, true},
      {"planet 13", 1, {121, 13, 0, 0, 0, 0, 0}, false},
      {"wave 10", 1, {41, 4, 10, 0, 0, 0, 0}, false},
      {"wave number disagrees", 1, {30, 4, 0, 0, 0, 0, 0}, false},
      {"difficulty 3", 1, {31, 4, 0, 3, 0, 0, 0}, false},
      {"negative cheats", 1, {31, 4, 0, 0, -1, 0, 0}, false},
      {"weapon type 7", 1, {31, 4, 0, 0, 0, 7, 0}, false},
      {"firepower 21", 1, {31, 4, 0, 0, 0, 0, 21}, false},
      {"negative lives", 0, {2, 1, 1, 1, 0, 100, -1, 7, 2, 1, 1, 0, 3}, false},
      {"100 missiles", 0, {2, 1, 1, 1, 0, 100, 5, 7, 100, 3000000, 3000000, 0, 3}, false},
      {"next life far below the score", 0, {2, 1, 1, 1, 0, 100, 5, 7, 2, -2147483000, 1, 0, 3}, false},
      {"step of one point", 0, {2, 1, 1, 1, 0, 100, 5, 7, 2, 3000000, 1, 0, 3}, false},
      {"step the game never uses", 0, {2, 1, 1, 1, 0, 100, 5, 7, 2, 2000000, 2000000, 0, 3}, false},
      {"next life two steps ahead", 0, {2, 1, 1, 1, 0, 100, 5, 7, 2, 6000000, 3000000, 0, 3}, false},
      {"next life reached", 0, {2, 1, 1, 1, 0, 3000000, 5, 7, 2, 3000000, 3000000, 0, 3}, false},
      {"negative score", 0, {2, 1, 1, 1, 0, -5, 5, 7, 2, 3000000, 3000000, 0, 3}, false},
      {"later threshold", 0, {2, 1, 1, 1, 0, 7500000, 5, 7, 2, 9000000, 3000000, 0, 3}, true},
      {"ship part missing", 1, {31, 4, 0, 0, 0}, false},
      {"statistics cut short", 0, {2, 1, 1, 1}, false},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> b = bytes(k.kind, k.ints);
    EXPECT_EQ(GameCheckpoints::isPlayable(k.kind, b.data(), static_cast<int>(b.size())), k.playable) << k.what;
  }
  EXPECT_FALSE(GameCheckpoints::isPlayable(0, nullptr, 0));
}

TEST_F(GameCheckpointsTest, TheEndOfAGameEntersCareerAndHighScores) {
  struct Case {
    const char* what;
    bool completed;
    int cheats;
    bool careerAdded, signedRow, planetKept;
  } cases[] = {
      {"lost", false, 0, true, true, true},
      {"won", true, 0, true, true, false},
      {"lost with cheats", false, 2, false, false, true},
  };
  for (const Case& k : cases) {
    startGame();
    finishWave(31, 4, 0, true);
    const CareerStats before = profile().careerStats;
    withRole(manager->server, [&] { serverRoot()->findSoloPlayerInfo()->score = 50000 + k.cheats; });
    GameController* gc = serverGc();
    gc->cheatCounter = k.cheats;
    gc->waveStats.enemiesKilled = 4;
    gc->gameStats.enemiesKilled = 10;
    onServer([&] { GameCheckpoints::recordGameEnd(gc, k.completed); });
    EXPECT_EQ(gc->gameStats.missionsFlown, 1) << k.what;
    EXPECT_EQ(gc->gameStats.missionsCompleted, k.completed ? 1 : 0) << k.what;
    EXPECT_EQ(gc->gameStats.enemiesKilled, 14) << k.what;
    EXPECT_EQ(profile().careerStats.enemiesKilled - before.enemiesKilled, k.careerAdded ? 14 : 0) << k.what;
    const int row = app->profileManager->newestHighScoreRow;
    ASSERT_GE(row, 0) << k.what;
    EXPECT_EQ(app->hstRecord->highScores[row].score, 50000 + k.cheats) << k.what;
    EXPECT_EQ(app->hstRecord->highScores[row].isSigned(), k.signedRow) << k.what;
    EXPECT_EQ(profile().savegameExists[0], 0) << k.what;
    EXPECT_EQ(profile().savegameExists[1] != 0, k.planetKept) << k.what;
    endGame();
  }
}

// The end of a game is on disk at once: the career and the high score in their files, and the
// checkpoints that no longer apply deleted after the flags that pointed at them were cleared.
// A wave checkpoint puts its flag on disk with it.
TEST_F(GameCheckpointsTest, WhatAGameLeavesIsOnDiskAtOnce) {
  for (bool completed : {false, true}) {
    SCOPED_TRACE(completed ? "won" : "lost");
    startGame();
    finishWave(31, 4, 0, true);
    const std::string wave = profile().getSavegameFile(0), planet = profile().getSavegameFile(1);
    ASSERT_TRUE(std::filesystem::exists(wave));
    const std::vector<uint8_t> stored = storedRecord("QZ5.pro", ProfileManager::BODY_SIZE);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored, app->profileManager->toBytes()) << "both flags on disk with the checkpoints";

    withRole(manager->server, [&] { serverRoot()->findSoloPlayerInfo()->score = 70000; });
    onServer([&] { GameCheckpoints::recordGameEnd(serverGc(), completed); });
    EXPECT_EQ(storedRecord("QZ5.pro", ProfileManager::BODY_SIZE), app->profileManager->toBytes());
    EXPECT_EQ(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), app->hstRecord->toBytes());
    EXPECT_FALSE(std::filesystem::exists(wave));
    EXPECT_EQ(std::filesystem::exists(planet), !completed);
    endGame();
  }
}

// Leaving the game screen, however the game ended, puts what it gave the profile on disk.
TEST_F(GameCheckpointsTest, LeavingTheGameScreenSavesTheRecords) {
  startGame();
  profile().medalCount[3] += 2;
  app->hstRecord->insertHighScore("Ada", 999999, 3, 0, true);
  EXPECT_NE(storedRecord("QZ5.pro", ProfileManager::BODY_SIZE), app->profileManager->toBytes());
  manager->onExit(true);
  EXPECT_EQ(storedRecord("QZ5.pro", ProfileManager::BODY_SIZE), app->profileManager->toBytes());
  EXPECT_EQ(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), app->hstRecord->toBytes());
  endGame();
}

// Damaged, cut short and hostile re-signed save games fed to a game that continues from them:
// each is either played (when it is whole and in range) or discarded with the message and kept
// aside; the game starts either way and nothing ends the program.
TEST_F(GameCheckpointsTest, HostileSaveGamesThroughTheContinuePath) {
  startGame();
  finishWave(31, 4, 0, true);
  endGame();
  const std::string path = profile().getSavegameFile(0);
  const std::vector<uint8_t> good = fileBytes(path);
  ASSERT_GT(good.size(), 64u);
  std::mt19937 random(20261212);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> body(good.begin() + 16, good.end());
    const int kind = round % 4;
    if (kind == 3) {
      body.resize(pick(body.size()));  // cut short, signed again
    } else {
      for (int k = 0, n = 1 + int(pick(8)); k < n; ++k) body[pick(body.size())] ^= uint8_t(1 + pick(255));
    }
    std::vector<uint8_t> file(16);
    if (kind == 0) {
      file.assign(good.begin(), good.begin() + 16);  // the old tag over changed bytes
    } else {
      MD5Digest tag;
      tag.compute(0x3C9E1B47, body.data(), int32_t(body.size()));
      std::memcpy(file.data(), tag.bytes, 16);
    }
    file.insert(file.end(), body.begin(), body.end());
    if (kind == 1 && round % 8 == 1) file.resize(pick(16));  // not even a whole tag
    writeBytes(path, file);
    profile().savegameExists[0] = profile().savegameExists[1] = 1;
    const size_t logBefore = engine.logText().size();

    startGame();
    frames(10);
    const std::string logged = engine.logText().substr(logBefore);
    const bool discarded = logged.find("saved game. Discarding.") != std::string::npos;
    if (discarded) {
      EXPECT_EQ(serverRoot()->savegames[0], nullptr);
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_EQ(fileBytes(setAsideCopies(path).back()), file);
    } else {
      EXPECT_EQ(countOf(logged, "WARNING"), 0u) << logged;
    }
    GameController* gc = serverGc();
    EXPECT_TRUE(gc->planet >= 0 && gc->planet < GameController::PLANETS) << gc->planet;
    EXPECT_TRUE(gc->difficulty >= 0 && gc->difficulty <= 2) << gc->difficulty;
    endGame();
  }
  EXPECT_GT(setAsideCopies(path).size(), 20u) << "most hostile files are discarded";
}

// Re-signed wave saves whose score and extra-life schedule the game never writes, continued
// from: each is set aside with the message, the game goes on from the planet save, and scoring
// afterwards gives lives only as the game's own schedule does.
TEST_F(GameCheckpointsTest, ReSignedExtraLifeSchedulesAreSetAsideOnContinue) {
  startGame();
  finishWave(31, 4, 0, true);
  endGame();
  const std::string path = profile().getSavegameFile(0);
  struct Case {
    const char* what;
    int32_t score, nextLife, step;
  } cases[] = {
      {"next life at minus two thousand million, step 1", 100, -2147483000, 1},
      {"step 0", 100, 1000000, 0},
      {"negative step", 100, 1000000, -1000000},
      {"next life at the largest score", 2147483000, 2147483647, 1000000},
      {"score past the next life", 5000000, 1000000, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Packet p(Packet::MODE_SKIP1);
    for (int32_t v : {31, 4, 0, 0}) p.doInt(v);
    float progress[2] = {0.0f, 0.0f};
    p.doBytes(progress, 8);
    int32_t cheats = 0;
    p.doInt(cheats);
    std::vector<uint8_t> stats(2 * CareerStats::STORED_SIZE);
    p.doBytes(stats.data(), int(stats.size()));
    for (int32_t v : {c.score, 3, 0, 1, c.nextLife, c.step, 0, 1}) p.doInt(v);
    ASSERT_TRUE(profile().saveSavegamePacket(0, &p));
    profile().savegameExists[1] = 1;
    const size_t copiesBefore = setAsideCopies(path).size();
    const size_t logBefore = engine.logText().size();

    startGame();
    EXPECT_NE(engine.logText().find("WARNING: Corrupted saved game. Discarding.", logBefore), std::string::npos);
    EXPECT_EQ(setAsideCopies(path).size(), copiesBefore + 1);
    EXPECT_EQ(serverRoot()->savegames[0], nullptr);
    EXPECT_EQ(serverGc()->planet, 4);
    onServer([&] {
      PlayerInfo* pi = serverRoot()->findSoloPlayerInfo();
      ASSERT_NE(pi, nullptr);
      const int32_t lives = pi->lives;
      pi->addScore(1500000);
      EXPECT_EQ(pi->lives, lives + 1) << "the first threshold of difficulty 0";
      EXPECT_GT(pi->nextLifeScore, pi->score);
    });
    frames(10);
    endGame();
  }
}

// A schedule that reaches a player from elsewhere (a peer's replicated record) however far below
// the score: a scoring gives a bounded number of lives and returns, and the next threshold then
// lies above the score. A step below one point is no schedule: the scoring gives no life.
TEST_F(GameCheckpointsTest, ScoringEndsWhateverTheExtraLifeSchedule) {
  startGame();
  struct Case {
    const char* what;
    int32_t score, nextLife, step, points;
    bool bSchedule;
  } cases[] = {
      {"next life far below, step 1", 0, -2147483000, 1, 10, true},
      {"step 0", 0, 0, 0, 10, false},
      {"negative step", 0, -5, -7, 10, false},
      {"score at its largest", 2147483600, 2147483000, 1, 2000, true},
      {"the game's own schedule", 2999000, 3000000, 3000000, 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    onServer([&] {
      PlayerInfo* pi = serverRoot()->findSoloPlayerInfo();
      ASSERT_NE(pi, nullptr);
      pi->score = c.score;
      pi->nextLifeScore = c.nextLife;
      pi->lifeScoreStep = c.step;
      pi->lives = 3;
      pi->addScore(c.points);
      if (!c.bSchedule) {
        EXPECT_EQ(pi->lives, 3);
        return;
      }
      EXPECT_GE(pi->lives, 4);
      EXPECT_LE(pi->lives, 3 + PlayerInfo::MAX_EXTRA_LIVES_AT_ONCE);
      if (pi->score < std::numeric_limits<int32_t>::max()) {
        EXPECT_GT(pi->nextLifeScore, pi->score);
      }
    });
  }
  onServer([&] {
    PlayerInfo* pi = serverRoot()->findSoloPlayerInfo();
    EXPECT_EQ(pi->score, 2999000 + 2000 + PlayerInfo::bonusPoints(1, 0, 0));
    EXPECT_EQ(pi->lives, 4);
    EXPECT_EQ(pi->nextLifeScore, 6000000);
  });
  endGame();
}

}  // namespace
