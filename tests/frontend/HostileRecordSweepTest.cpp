// Every word of the player records set to hostile values, written signed as the game writes
// them, loaded by the game's own loaders and shown by every screen that reads them. The
// sanitizer build turns any out-of-range read or write, bad bool or overflow into a failure;
// the engine's fatal errors throw here and are reported with the word and value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
#include "online/ContextCareerUpload.h"
#include "online/ContextHighscoreTable.h"
#include "support/OptionPageFixture.h"
#include "support/TestEngine.h"

namespace {

// The values a hostile editor puts into a word; kRandom and kByte draw from a fixed seed.
enum : uint32_t { kRandom = 1, kByte = 2 };
constexpr uint32_t kHostile[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, kRandom, kByte, 0u};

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
  }

  static void fillCareer(ProfileData& profile) {
    for (int n = 1; n <= CareerStats::COUNTER_COUNT; n++) profile.careerStats.counter(n) = 100 * n + 7;
    profile.careerStats.playTime = 4321.5;
    for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) profile.medalCount[k] = k % 5;
    for (int k = 0; k < ProfileData::UNLOCKABLE_COUNT; k++) profile.unlocked[k] = profile.unlockableEnabled[k] = k % 2;
    profile.difficulty = 1;
    profile.savedLives = 3;
    profile.savedFirepower = 4;
  }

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

  // The record written as the game writes it (packed and signed), then loaded with the other
  // one by a new application. The old application leaves the files as they are.
  void loadRecord(const std::string& name, const std::vector<uint8_t>& image) {
    for (Context* top = root->getTopContext(); top && top != screen; top = root->getTopContext()) {
      root->removeChild(top);
      delete top;
    }
    if (app) app->profileManager->bFileLeft = app->hstRecord->bFileLeft = true;
    app.reset();
    ASSERT_TRUE(qov->fileManager->savePackedFile(image.data(), uint32_t(image.size()), getAppDataPath(true), name,
                                                 "3.72"));
    app = std::make_unique<GameApplication>();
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

}  // namespace
