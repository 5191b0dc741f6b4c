// Every word of the player records set to hostile values, written signed as the game writes
// them, loaded by the game's own loaders and shown by every screen that reads them. The
// sanitizer build turns any out-of-range read or write, bad bool or overflow into a failure;
// the engine's fatal errors throw here and are reported with the word and value. The campaigns
// set many words at once, as a hostile editor does, and play a game from such records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/LittleEndian.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/ContextControls2Options.h"
#include "frontend/ContextControlsOptions.h"
#include "frontend/ContextCountryMap.h"
#include "frontend/ContextGameplayOptions.h"
#include "frontend/ContextGraphicsOptions.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextNetConfig.h"
#include "frontend/ContextNetOptions.h"
#include "frontend/ContextProfileSelect.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/ContextSoundOptions.h"
#include "frontend/GameMainContext.h"
#include "frontend/GameWiring.h"
#include "frontend/Global.h"
#include "frontend/RecordStream.h"
#include "game/ContextNetManager.h"
#include "game/GameCheckpoints.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "online/ContextCareerUpload.h"
#include "online/ContextHighscoreTable.h"
#include "platform/d3d8/d3d8.h"
#include "support/HostileWords.h"
#include "support/OptionPageFixture.h"
#include "support/SoloSession.h"
#include "support/TestEngine.h"
#include "weapons/Weapon.h"

namespace {

// The values a hostile editor puts into a word; kRandom and kByte draw from a fixed seed.
enum : uint32_t { kRandom = 1, kByte = 2 };
constexpr uint32_t kHostile[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, kRandom, kByte, 0u};

// A career with every counter, medal and unlockable in use and a game left to continue.
void fillCareer(ProfileData& profile) {
  for (int n = 1; n <= CareerStats::COUNTER_COUNT; n++) profile.careerStats.counter(n) = 100 * n + 7;
  profile.careerStats.playTime = 4321.5;
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) profile.medalCount[k] = k % 5;
  for (int k = 0; k < ProfileData::UNLOCKABLE_COUNT; k++) profile.unlocked[k] = profile.unlockableEnabled[k] = k % 2;
  profile.difficulty = 1;
  profile.savedLives = 3;
  profile.savedFirepower = 4;
}

class HostileRecordSweepTest : public OptionPageFixture {
protected:
  HostileRecordSweepTest() {
    makeProfiles({"Ada", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal", "Ivy", "Jo"});
    for (ProfileData& profile : profiles().profiles) fillCareer(profile);
    for (int k = 0; k < HstRecord::ROW_COUNT; k++)
      settings().insertHighScore(profiles().profiles[k].name, 200000 - k, 12 + k, k % 3, k % 2 == 0);
    settings().bShowFps = 1;
    settings().bNetWizardDone = 1;
    std::strcpy(settings().netKeyword, "friends");
    profileBody = profiles().toBytes();
    settingsBody = settings().toBytes();
    // The record not swept stays as saved here.
    EXPECT_TRUE(profiles().saveFile());
    EXPECT_TRUE(settings().save());
    // The screens are drawn for the reads their drawing makes; the pixels would only cost time.
    IDirect3DDevice8::discardPixels(true);
  }
  ~HostileRecordSweepTest() override { IDirect3DDevice8::discardPixels(false); }

  // The hostile value of a draw: the fixed ones as they are, the random ones from the seed.
  uint32_t valueOf(uint32_t kind) {
    if (kind == kRandom) return uint32_t(rng());
    if (kind == kByte) return uint32_t(rng() & 0xFF);
    return kind;
  }

  // Byte offsets of a profile slot that its reader keeps (padding and counter slots' tails are
  // skipped): read from an image of all ones and written back.
  static std::vector<bool> profileBytesRead() {
    std::vector<uint8_t> ones(ProfileData::STORED_SIZE, 0xFF);
    ProfileData read;
    RecordStream stream(ones.data(), ones.size());
    read.serialize(stream);
    const std::vector<uint8_t> back = RecordStream::imageOf(read, ProfileData::STORED_SIZE);
    std::vector<bool> kept(back.size());
    for (size_t i = 0; i < back.size(); i++) kept[i] = back[i] != 0;
    return kept;
  }

  // The records written as the game writes them (packed and signed), then loaded by a new
  // application (with the other record as it is on disk). The old application leaves the files
  // as they are.
  void loadRecords(const std::vector<hostile::NamedImage>& records) {
    removeScreensAbove();
    hostile::reloadWith(app, records);
  }
  void removeScreensAbove() {
    for (Context* top = root->getTopContext(); top && top != screen; top = root->getTopContext()) {
      root->removeChild(top);
      delete top;
    }
  }
  void loadRecord(const std::string& name, const std::vector<uint8_t>& image) { loadRecords({{name, image}}); }

  // The application ends as at a close, saving both records as the screens left them, and the
  // next start loads them: each loads as it was saved, so the loaders' repairs hold and no value
  // drifts from one start to the next. The session's play time is the settings' one change: the
  // save adds it and the load starts a new session.
  void expectSavedAsShownAfterAClose() {
    const std::vector<uint8_t> profilesShown = profiles().toBytes();
    std::vector<uint8_t> settingsShown = settings().toBytes();
    removeScreensAbove();
    app.reset();
    app = std::make_unique<GameApplication>();
    EXPECT_EQ(profiles().toBytes(), profilesShown) << "the profile list changed from its save to its load";
    const std::vector<uint8_t> settingsLoaded = settings().toBytes();
    ASSERT_EQ(settingsLoaded.size(), settingsShown.size());
    std::copy_n(settingsLoaded.begin() + kSessionOffset, kSessionSize, settingsShown.begin() + kSessionOffset);
    EXPECT_EQ(settingsLoaded, settingsShown) << "the settings changed from their save to their load";
  }

  // Opens the screen for one frame (ticked and drawn, with the frame-rate display) and takes it
  // down.
  void show(Context* context) {
    open(context);
    root->removeChild(context);
    delete context;
  }

  // The readers of the profile list: the current player's screens and the list itself.
  void driveProfileReaders() {
    show(new GameMainContext);
    show(new ContextProfileSelect);
    for (int page : {ContextCareerPage::PAGE_MEDALS, ContextCareerPage::PAGE_STATISTICS,
                     ContextCareerPage::PAGE_UNLOCKABLES})
      show(new ContextCareerPage(page));
    show(new ContextSoloMenu);
    show(new ContextHighScores);
    show(new ContextNetOptions(ContextNetManager::GAME_INTERNET, false));
    ContextCareerUpload::buildCareerRecord(settings(), profiles().current());
  }

  // The readers of the settings: their application, the option pages and the high scores.
  void driveSettingsReaders() {
    applySettings();
    show(new GameMainContext);
    show(new ContextHighScores);
    show(new ContextHighscoreTable);
    show(new ContextGraphicsOptions);
    show(new ContextSoundOptions);
    show(new ContextControlsOptions);
    show(new ContextControls2Options);
    show(new ContextGameplayOptions);
    show(new ContextNetConfig);
    show(new ContextCountryMap);
    show(new ContextNetOptions(ContextNetManager::GAME_INTERNET, true));
    ContextCareerUpload::buildCareerRecord(settings(), profiles().current());
    applySettings();
  }

  // The records as loaded; a state the readers were shown once already is not shown again.
  bool isNewState() {
    std::vector<uint8_t> state = profiles().toBytes();
    const std::vector<uint8_t> record = settings().toBytes();
    state.insert(state.end(), record.begin(), record.end());
    return shownStates.insert(std::hash<std::string_view>()(
                                  std::string_view(reinterpret_cast<const char*>(state.data()), state.size())))
        .second;
  }

  // Sets each word the loader reads to each hostile value in turn and drives the readers; the
  // first failure names the word and the value.
  void sweep(std::vector<uint8_t> base, const std::vector<size_t>& words, bool bProfile,
             int (*currentFor)(size_t offset)) {
    for (size_t offset : words) {
      if (currentFor) putLE32(&base[4], uint32_t(currentFor(offset)));
      for (uint32_t kind : kHostile) {
        const uint32_t value = valueOf(kind);
        std::vector<uint8_t> image = base;
        putLE32(&image[offset], value);
        SCOPED_TRACE(testing::Message() << (bProfile ? "profile" : "settings") << " word at " << offset << " = 0x"
                                        << std::hex << value);
        try {
          loadRecord(bProfile ? ProfileData::getProfileFileName() : HstRecord::getFileName(), image);
          if (HasFatalFailure()) return;
          if (isNewState()) bProfile ? driveProfileReaders() : driveSettingsReaders();
        } catch (const std::exception& e) {
          ADD_FAILURE() << "fatal error: " << e.what();
        }
        if (HasFailure()) return;
      }
    }
  }

  // The settings' session: its start (8 bytes) and the play time (4) its end adds.
  static constexpr size_t kSessionOffset = 824, kSessionSize = 12;
  std::mt19937 rng{20261214u};
  std::vector<uint8_t> profileBody, settingsBody;
  std::set<size_t> shownStates;  // hashes of the loaded records
  ScopedEnvironment webHost{"QZ5_WEB_HOST", std::string("127.0.0.1:9")};
};

TEST_F(HostileRecordSweepTest, EveryWordOfTheSettingsRecord) {
  ErrorManager::setThrowForTests(true);
  std::vector<size_t> words;
  for (size_t offset = 0; offset + 4 <= settingsBody.size(); offset += 4) words.push_back(offset);
  sweep(settingsBody, words, false, nullptr);
}

// Each slot's words are swept with that slot current, so the screens of the current player read
// them; the list's own two words with the first slot current.
TEST_F(HostileRecordSweepTest, EveryWordOfTheProfileList) {
  ErrorManager::setThrowForTests(true);
  const std::vector<bool> kept = profileBytesRead();
  std::vector<size_t> words = {0, 4};
  for (int slot = 0; slot < ProfileManager::PROFILE_COUNT; slot++)
    for (size_t at = 0; at < kept.size(); at += 4)
      if (kept[at] || kept[at + 1] || kept[at + 2] || kept[at + 3])
        words.push_back(8 + size_t(slot) * ProfileData::STORED_SIZE + at);
  sweep(profileBody, words, true, [](size_t offset) {
    return offset < 8 ? 0 : int((offset - 8) / ProfileData::STORED_SIZE);
  });
}

// Many words of one record or of both at once, on a full list and on a list of three (free slots
// behind the current one); every screen that reads them is shown.
TEST_F(HostileRecordSweepTest, ManyWordsAtOnceThroughEveryScreen) {
  ErrorManager::setThrowForTests(true);
  std::vector<uint8_t> shortListBody;
  for (int slot = ProfileManager::PROFILE_COUNT - 1; slot >= 3; slot--) profiles().deleteProfile(slot);
  shortListBody = profiles().toBytes();
  const int iterations = hostile::iterationCount(12);
  for (int i = 0; i < iterations; i++) {
    const uint32_t seed = hostile::kCampaignSeed + uint32_t(i);
    std::mt19937 draw(seed);
    const int which = int(draw() % 3);  // 0 the profiles, 1 the settings, 2 both
    std::vector<uint8_t> profileImage = i % 2 ? profileBody : shortListBody, settingsImage = settingsBody;
    std::string words;
    if (which != 1) words += " profiles:" + hostile::setHostileWords(profileImage, draw);
    if (which != 0) words += " settings:" + hostile::setHostileWords(settingsImage, draw);
    SCOPED_TRACE(testing::Message() << "seed " << seed << words);
    try {
      loadRecords({{ProfileData::getProfileFileName(), profileImage}, {HstRecord::getFileName(), settingsImage}});
      if (HasFatalFailure()) return;
      driveProfileReaders();
      driveSettingsReaders();
      expectSavedAsShownAfterAClose();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "fatal error: " << e.what();
    }
    if (HasFailure()) return;
  }
}

// Games played from hostile records: the in-game readers of the settings (key bindings, detail)
// and of the current profile (difficulty, unlockables, career, medals, saved lives and
// firepower), and the game's end, which adds to the career and enters a high-score row.
class HostileRecordGameTest : public SoloSession {
protected:
  void SetUp() override {
    SoloSession::SetUp();
    addPlayResources();
    app->profileManager->createProfile("Bob");
    app->profileManager->currentProfile = 0;
    for (int slot = 0; slot < 2; slot++) fillCareer(app->profileManager->profiles[slot]);
    // The default table (down to 10,000 points) with two of the players in it.
    app->hstRecord->insertHighScore("Ada", 60000, 40, 1, true);
    app->hstRecord->insertHighScore("Bob", 30000, 20, 2, false);
    leaveSavegames();
    profileBody = app->profileManager->toBytes();
    settingsBody = app->hstRecord->toBytes();
  }

  // A game left at the start of planet 4: both checkpoints on disk, their flags, lives and
  // firepower in the profile, so that a new game continues from them.
  void leaveSavegames() {
    startGame();
    if (HasFatalFailure()) return;
    onServer([&] {
      GameController* gc = serverGc();
      gc->totalWave = 31;
      gc->planet = 4;
      gc->wave = 0;
      GameCheckpoints::saveCheckpoint(gc, true);
    });
    endGame();
    for (int kind : {ProfileData::SAVEGAME_WAVE, ProfileData::SAVEGAME_PLANET}) {
      ASSERT_TRUE(profile().savegameExists[kind]);
      savegames.emplace_back(profile().getSavegameFile(kind), readWholeFile(profile().getSavegameFile(kind)));
    }
  }

  // Joins, plays a wave worth a place in the table, clears a planet (bookkeeping: medals,
  // unlockables) and ends the game (career, high-score row, records saved).
  void play(int gameType) {
    startGame(gameType);
    if (HasFatalFailure()) return;
    enter(7, 1, 3, 4);
    if (gameType == ContextNetManager::GAME_LOCAL)
      onServer([] { MyRootObject::get()->findSoloPlayerInfo()->addScore(50000); });
    frames(20);
    enter(9, 2, 0, 11);
    frames(10);
    enter(13, 2, 0, 11);
    frames(10);
    endGame();
  }

  // The application loaded from these records, beside the saved games as they were left.
  void reloadFrom(const std::vector<uint8_t>& profileImage, const std::vector<uint8_t>& settingsImage) {
    for (const auto& [path, bytes] : savegames) ASSERT_TRUE(DiskFile::replaceFile(path, bytes.data(), bytes.size()));
    hostile::reloadWith(app, {{ProfileData::getProfileFileName(), profileImage},
                              {HstRecord::getFileName(), settingsImage}});
  }

  // Plays a game of the type from these records; a fatal error of the engine is a failure.
  void playFrom(const std::vector<uint8_t>& profileImage, const std::vector<uint8_t>& settingsImage, int gameType) {
    try {
      reloadFrom(profileImage, settingsImage);
      if (HasFatalFailure()) return;
      play(gameType);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "fatal error: " << e.what();
      endGame();
    }
  }

  // An iteration of the campaign: 1 to 48 words of the profiles, the settings or both drawn
  // from the seed, and a solo game (even iterations) or a two-player game played from them.
  void playSeed(uint32_t seed) {
    std::mt19937 draw(seed);
    const int which = int(draw() % 3);  // 0 the profiles, 1 the settings, 2 both
    const int gameType =
        (seed - hostile::kCampaignSeed) % 2 ? ContextNetManager::GAME_DOUBLE : ContextNetManager::GAME_LOCAL;
    std::vector<uint8_t> profileImage = profileBody, settingsImage = settingsBody;
    std::string words;
    if (which != 1) words += " profiles:" + hostile::setHostileWords(profileImage, draw);
    if (which != 0) words += " settings:" + hostile::setHostileWords(settingsImage, draw);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " game type " << gameType << words);
    playFrom(profileImage, settingsImage, gameType);
  }

  // Offsets in the profile list's body of the first profile's medal k and saved lives and
  // firepower.
  static size_t medalOffset(int k) { return 8 + 5312 + RecordStream::COUNTER_SLOT_SIZE * size_t(k); }
  static constexpr size_t kSavedLivesOffset = 8 + 8788, kSavedFirepowerOffset = 8 + 8792;

  std::vector<uint8_t> profileBody, settingsBody;
  std::vector<std::pair<std::string, std::string>> savegames;  // path, bytes
};

TEST_F(HostileRecordGameTest, ManyWordsAtOnceThroughSoloAndTwoPlayerGames) {
  // As saved, the game ends with its row in the table.
  playFrom(profileBody, settingsBody, ContextNetManager::GAME_LOCAL);
  ASSERT_GE(app->profileManager->newestHighScoreRow, 0);
  EXPECT_EQ(app->hstRecord->highScores[app->profileManager->newestHighScoreRow].getName(), "Ada");

  const int iterations = hostile::iterationCount(6);
  for (int i = 0; i < iterations && !HasFailure(); i++) playSeed(hostile::kCampaignSeed + uint32_t(i));
}

// Iterations of the campaign that once failed.
TEST_F(HostileRecordGameTest, CampaignSeedsThatFailed) {
  for (uint32_t seed : {20275501u}) playSeed(seed);  // the current profile's saved lives at 0x80000000
}

// A medal count at the largest value a word holds stays there when the medal is won again.
TEST_F(HostileRecordGameTest, MedalCountsAtTheirLimitStayThere) {
  playFrom(profileBody, settingsBody, ContextNetManager::GAME_LOCAL);
  int won = 0;
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) won += profile().medalCount[k] - k % 5;
  ASSERT_GT(won, 0) << "the game played awards no medal";

  std::vector<uint8_t> profileImage = profileBody;
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) putLE32(&profileImage[medalOffset(k)], 0x7FFFFFFFu);
  playFrom(profileImage, settingsBody, ContextNetManager::GAME_LOCAL);
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) EXPECT_EQ(profile().medalCount[k], INT32_MAX) << "medal " << k;
}

// A game continued from its checkpoint takes the lower of the saved and the checkpoint's lives
// and firepower; the profile's values below zero leave the ship with none of either, never fewer.
TEST_F(HostileRecordGameTest, SavedLivesAndFirepowerBelowZeroContinueWithNone) {
  for (uint32_t value : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(testing::Message() << "saved lives and firepower 0x" << std::hex << value);
    std::vector<uint8_t> profileImage = profileBody;
    putLE32(&profileImage[kSavedLivesOffset], value);
    putLE32(&profileImage[kSavedFirepowerOffset], value);
    reloadFrom(profileImage, settingsBody);
    if (HasFatalFailure()) return;
    startGame();
    if (HasFatalFailure()) return;
    ASSERT_NE(serverRoot()->savegames[ProfileData::SAVEGAME_WAVE], nullptr);
    withRole(manager->server, [&] {
      PlayerInfo* solo = serverRoot()->findSoloPlayerInfo();
      EXPECT_EQ(solo->lives, 0);
      ASSERT_NE(solo->getShip(), nullptr);
      EXPECT_EQ(solo->getShip()->weapon->firepower, 0);
    });
    endGame();
  }
}

}  // namespace
