// The game flow: the state each entry action schedules (and after how long) across the prologue,
// planets, bosses, game over and victory; the wave numbering over a whole game; the tables of
// music and weapon catch-up; the fatal planet check. In a running solo game: the catch-up
// power-ups and bonus, the all-killed bonus, banner and tip lines on the HUD, unlockables and
// the wave progress rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/StringHelpers.h"
#include "game/BonusNotice.h"
#include "game/EnemySpawner.h"
#include "game/GameFlow.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "language/TextKeys.h"
#include "support/GameFixture.h"
#include "support/SoloSession.h"
#include "weapons/CollectiblePowerup.h"

namespace {

// Checks the flow in two settings. The first fixture replaces the controller's hooks, so that
// entering a state leaves just a recorded successor and delay, and its tests read those fields
// from the server's controller. The second plays a started solo game with a server and a client,
// and its tests look at what arrives on the client's HUD, in the scores and in the profile. Both
// work alike: put the controller at a chosen planet, wave and total wave, enter one state, then
// compare. This vector collects the overlay stacks requested through the hook; it outlives a test,
// so SetUp empties it.
std::vector<int> overlayStacks;

class GameFlowTest : public GameFixture {
protected:
  // The hooks are static, so they are reset to defaults before the two replacements go in, and
  // both are in place before the controller is built. The player is registered before it joins the
  // list, and the packet is emptied last, so a test starts with nothing queued.
  void SetUp() override {
    GameFixture::SetUp();
    overlayStacks.clear();
    GameController::hooks = GameController::Hooks();
    // States scheduled by the flow are only recorded here; each test enters them by hand.
    GameController::hooks.onStateChange = [](GameController*) {};
    GameController::hooks.showOverlayStack = [](GameController*, int stack) { overlayStacks.push_back(stack); };
    buildController();
    // A solo game's one player (no ship yet).
    withRole(server, [&] {
      auto* player = new PlayerInfo();
      server->registerObject(player, 0);
      serverRoot->playerInfoList->appendChild(player);
    });
    server->outgoingPacket.clear();
  }
  // The replaced hooks would otherwise stay active for later tests in the same process, because
  // they belong to the class and not to this controller.
  void TearDown() override {
    GameController::hooks = GameController::Hooks();
    GameFixture::TearDown();
  }
  // Enters the state on the server's controller at that place of the game.
  void enter(int state, int planet, int wave, int totalWave) {
    // State and target are made equal and the remaining time zero, so no earlier transition is
    // pending. Whatever differs in stateGoto or stateLeft afterwards was scheduled by the entry
    // action.
    serverGc->state = serverGc->stateGoto = state;
    serverGc->stateLeft = 0.0;
    serverGc->planet = planet;
    serverGc->wave = wave;
    serverGc->totalWave = totalWave;
    withRole(server, [&] { GameFlow(serverGc).enter(state); });
    server->outgoingPacket.clear();
  }
};

// The four numbers after the label place the game before entry; next and delay are the expected
// results. The label appears in the failure message.
struct Transition {
  const char* what;
  int state, planet, wave, totalWave;
  int next;
  double delay;
};

// Rows that share a state show which part of the place decides. State 8 leads to 9 after an
// ordinary wave, but to 10 after the prologue or wave 9 of planet 1; wave 9 of planet 12 goes to 9
// again, since no further planet follows. State 9 sees the place already advanced: wave 0 of
// planet 2 goes to 11, wave 3 to 5, and planet 13 to 15.
TEST_F(GameFlowTest, EachStateSchedulesItsSuccessor) {
  const Transition cases[] = {
      {"new game", 1, 0, 0, 0, 2, 1.0},
      {"planet cut-scene", 2, 3, 0, 21, 3, 1.0},
      {"arrival", 3, 0, 0, 0, 4, 3.0},
      {"prologue title", 4, 0, 0, 0, 5, 4.0},
      {"greeting", 6, 1, 0, 1, 7, 0.1},
      {"ordinary wave cleared", 8, 1, 0, 1, 9, 1.5},
      {"wave before the boss cleared", 8, 1, 8, 9, 9, 3.0},
      {"boss beaten", 8, 1, 9, 10, 10, 3.0},
      {"prologue cleared", 8, 0, 0, 0, 10, 3.0},
      {"last boss beaten", 8, 12, 9, 120, 9, 3.0},
      {"bookkeeping at a planet start", 9, 2, 0, 11, 11, 0.001},
      {"bookkeeping within a planet", 9, 2, 3, 14, 5, 0.001},
      {"bookkeeping of the complete game", 9, 13, 0, 121, 15, 0.001},
      {"planet cleared", 10, 2, 0, 11, 9, 3.0},
      {"tips after the prologue", 11, 1, 0, 1, 12, 5.0},
      {"tips and jump", 11, 3, 0, 21, 12, 7.0},
      {"fade before the cut-scene", 12, 3, 0, 21, 2, 2.0},
      {"game over", 13, 2, 4, 15, 14, 3.0},
      {"game over banner", 14, 2, 4, 15, 17, 10.0},
      {"game won", 15, 13, 0, 121, 16, 10.0},
      {"victory cut-scene", 16, 13, 0, 121, 18, 0.001},
      {"fade after game over", 17, 2, 4, 15, 18, 2.0},
  };
  // The rows are independent because enter overwrites every field they depend on. EXPECT lets the
  // remaining rows run after a mismatch.
  for (const Transition& c : cases) {
    enter(c.state, c.planet, c.wave, c.totalWave);
    EXPECT_EQ(serverGc->stateGoto, c.next) << c.what;
    EXPECT_NEAR(serverGc->stateLeft, c.delay, 1e-6) << c.what;
  }
}

// Planet p shows stack p + 1, so planet 1 gives 2 and planet 12 gives 13; the opening takes 1 and
// the victory 14. Five entries leave four numbers, as planet 0 adds none.
TEST_F(GameFlowTest, CutscenesUseTheirStackNumbers) {
  enter(1, 0, 0, 0);
  enter(2, 0, 0, 0);  // the prologue has no planet cut-scene
  enter(2, 1, 0, 1);
  enter(2, 12, 0, 111);
  enter(16, 13, 0, 121);
  EXPECT_EQ(overlayStacks, (std::vector<int>{1, 2, 13, 14}));
}

// Entering state 8 advances the place, and each round feeds the result of the previous one back
// in. The prologue has number 0, so clearing it gives planet 1, wave 0, number 1. Twelve planets
// of ten waves make the 120 rounds; after number 10 (planet 1, wave 9) comes number 11 (planet 2,
// wave 0).
TEST_F(GameFlowTest, WaveNumbersRunThroughTheWholeGame) {
  enter(8, 0, 0, 0);
  EXPECT_EQ(serverGc->totalWave, 1);
  EXPECT_EQ(serverGc->planet, 1);
  EXPECT_EQ(serverGc->wave, 0);
  for (int played = 1; played <= 120; played++) {
    // Within a planet p >= 1, wave w has number 10 (p - 1) + w + 1.
    ASSERT_EQ(serverGc->totalWave, 10 * (serverGc->planet - 1) + serverGc->wave + 1) << played;
    enter(8, serverGc->planet, serverGc->wave, serverGc->totalWave);
  }
  EXPECT_EQ(serverGc->totalWave, 121);
  EXPECT_EQ(serverGc->planet, 13);
  EXPECT_EQ(serverGc->wave, 0);
  EXPECT_FLOAT_EQ(serverGc->waveProgress, 1.0f);
  EXPECT_FLOAT_EQ(serverGc->planetProgress, 1.0f);
  // The prologue and the 120 later waves each count once. State 9 is not entered in this test, so
  // the count builds up in waveStats over the whole run.
  EXPECT_EQ(serverGc->waveStats.wavesFlown, 121);
}

TEST_F(GameFlowTest, TheEndSetsTheGameOverCode) {
  // Read before the entry, so that the code found afterwards must come from state 18.
  EXPECT_EQ(server->quitReason, NetRole::QUIT_NONE);
  enter(18, 2, 4, 15);
  EXPECT_EQ(server->quitReason, NetRole::QUIT_GAME_OVER);
  EXPECT_EQ(serverGc->stateGoto, 18);  // final: nothing further is scheduled
}

// The index is the planet, and tracks repeat: planets 1, 4 and 8 share track 1. The second
// argument of catchUpFirepower selects the boss wave, which raises the target on planet 12 from 5
// to 8. For ordinary waves up to planet 3 just the sign is tested, since any target of 0 or less
// leaves no player behind.
TEST_F(GameFlowTest, PlanetMusicAndWeaponCatchUpFollowTheirTables) {
  const int music[13] = {-1, 1, 2, 3, 1, 6, 2, 3, 1, 2, 6, 3, 7};
  for (int p = 0; p < 13; p++) EXPECT_EQ(GameFlow::planetMusic(p), music[p]) << p;
  for (int p = 0; p <= 3; p++) EXPECT_LE(GameFlow::catchUpFirepower(p, false), 0) << p;
  EXPECT_EQ(GameFlow::catchUpFirepower(2, true), 3);
  EXPECT_EQ(GameFlow::catchUpFirepower(12, false), 5);
  EXPECT_EQ(GameFlow::catchUpFirepower(12, true), 8);
}

// Titles exist for planets 0 to 12; 13 is the place reached after the last boss. The message must
// hold both the text and the function name, so an unrelated fatal error does not pass for this
// one.
TEST_F(GameFlowTest, APlanetTitleOutsideTheGameIsFatal) {
  try {
    enter(4, 13, 0, 121);
    FAIL() << "planet 13 has no title";
  } catch (const FatalError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Should not be here"), std::string::npos) << text;
    EXPECT_NE(text.find("GameController::local_onStateChange"), std::string::npos) << text;
  }
}

// ---- the flow in a running solo game: what reaches the players and their HUD

class GameFlowSessionTest : public SoloSession {
protected:
  void SetUp() override {
    SoloSession::SetUp();
    addPlayResources();
    startGame();
  }
  void TearDown() override { SoloSession::TearDown(); }
  ContextGameHud* hud() { return hudOf(clientGc()); }
  std::string line(int messenger) { return shown(hud()->messageLine(messenger)); }
  void clearLines() {
    for (int m : {1, 2, 3, 8, 9}) hud()->messageLine(m)->setText("", 0.0);
  }
  // The lookup starts at the current root, so call this inside withRole or onEveryPeer; the role
  // in force decides whose copy of the player comes back.
  static PlayerInfo* soloPlayer() { return MyRootObject::get()->findSoloPlayerInfo(); }
  // Notices of earlier cases may still be listed, so tests compare the count before and after an
  // entry instead of expecting a fixed total.
  size_t notices() { return hud()->noticeList.countChildren(); }
  // The power-ups reserved for the role's player, in layer order.
  static std::vector<CollectiblePowerup*> powerupsOf(NetRole* role) {
    std::vector<CollectiblePowerup*> out;
    withRole(role, [&] {
      for (BasicLinkIterator it(rootOf(role)->gameController->layerCollectibles); !it.bEnd; it.next())
        if (auto* o = QovBase::fromLink(it.current); o->getClass()->isDerivedFrom(&CollectiblePowerup::classRecord)) {
          // The class test before this line makes the cast valid, as the layer may hold other
          // collectibles. Power-ups reserved for nobody or for another player are left out.
          auto* item = static_cast<CollectiblePowerup*>(o);
          if (item->recipient.get() == soloPlayer()) out.push_back(item);
        }
    });
    return out;
  }
  std::string text(int id) { return qov->language->get(id); }
};

// The number of power-ups is the target minus the current firepower, or none if that is not
// positive. The boss of planet 2 has target 3, so a player at 1 gets 2; the last boss has target
// 8, so a player at 0 gets 8. Players at 5 and 6 against target 5 cover both equal and ahead.
TEST_F(GameFlowSessionTest, WeaponCatchUpReservesPowerupsForPlayersBehind) {
  struct Case {
    int planet, wave, totalWave, firepower;
    size_t powerups;
  } cases[] = {
      {1, 1, 2, 0, 0},      // early planets: the target is at most 0
      {3, 2, 23, 0, 0},
      {2, 9, 20, 1, 2},     // boss of planet 2: target 3
      {12, 0, 111, 5, 0},   // already at the target: nothing, no bonus
      {12, 0, 111, 6, 0},
      {12, 0, 111, 2, 3},   // ordinary wave of planet 12: target 5
      {12, 9, 120, 0, 8},   // the last boss: target 8
  };
  for (const Case& c : cases) {
    // Both peers are prepared alike, since the check below expects the same power-ups on each.
    // Leftovers from the previous case would be counted again, so the layer is emptied first.
    onEveryPeer([&](GameController* gc) {
      gc->layerCollectibles->destroyChildren();
      gc->layerEnemies->destroyChildren();
      soloPlayer()->getShip()->setWeapon(0, c.firepower);
    });
    const size_t noticesBefore = notices();
    enter(5, c.planet, c.wave, c.totalWave);
    std::vector<CollectiblePowerup*> onServer = powerupsOf(manager->server), onClient = powerupsOf(manager->client);
    // The sizes must agree before the loop, which uses one index for both lists; ASSERT stops the
    // test here otherwise.
    ASSERT_EQ(onServer.size(), c.powerups) << c.totalWave << " from " << c.firepower;
    ASSERT_EQ(onClient.size(), c.powerups) << c.totalWave << " from " << c.firepower;
    for (size_t i = 0; i < onServer.size(); i++) {
      // Heights must lie from 315 up to but not including 390, and x from -360 up to but not
      // including 360. The positions are compared exactly, without a tolerance.
      const Vec3 p = onServer[i]->position;
      EXPECT_EQ(onClient[i]->position, p) << "shared random places them alike";
      EXPECT_GE(p.y, 1.05f * 300.0f);
      EXPECT_LT(p.y, 1.3f * 300.0f);
      EXPECT_GE(p.x, -0.9f * 400.0f);
      EXPECT_LT(p.x, 0.9f * 400.0f);
    }
    // The catch-up bonus (kind 7) comes once, and only with power-ups.
    EXPECT_EQ(notices() - noticesBefore, c.powerups > 0 ? 1u : 0u) << c.totalWave << " from " << c.firepower;
    // The newest notice is the last child. It is examined just when this case must have added one,
    // because otherwise the last child could be missing or belong to an earlier case.
    if (c.powerups > 0) {
      EXPECT_EQ(static_cast<BonusNotice*>(hud()->noticeList.lastChild)->title,
                text(PlayerInfo::bonusTitleId(7, 0)));
    }
  }
}

// The bonus needs two things: all spawned enemies killed, and at least ten of them. 10 of 10 and 9
// of 9 lie on either side of the limit, 11 of 12 has enough kills but a survivor, and 0 of 0 shows
// that equal counts alone do not pay.
TEST_F(GameFlowSessionTest, EveryEnemyKilledPaysOnlyFromTenEnemies) {
  struct Case {
    int spawned, killed;
    bool bonus;
  } cases[] = {{10, 10, true}, {25, 25, true}, {9, 9, false}, {12, 11, false}, {0, 0, false}};
  for (const Case& c : cases) {
    int32_t before[2];
    int i = 0;
    onEveryPeer([&](GameController* gc) {
      gc->waveStats.enemiesSpawned = c.spawned;
      gc->waveStats.enemiesKilled = c.killed;
      // The comparisons below take entry 0 as the server's score and entry 1 as the client's, so
      // onEveryPeer has to visit the server first. The check on i keeps writes inside the array.
      if (i < 2) before[i++] = soloPlayer()->score;
    });
    const size_t noticesBefore = notices();
    enter(8, 3, 2, 23);
    // The expected amount comes from the same function that defines the bonus, so this test covers
    // when it is paid and that it is paid once per peer, not how large it is.
    const int32_t points = c.bonus ? PlayerInfo::bonusPoints(9, c.killed, 3) : 0;
    int32_t serverScore = 0, clientScore = 0;
    withRole(manager->server, [&] { serverScore = soloPlayer()->score; });
    withRole(manager->client, [&] { clientScore = soloPlayer()->score; });
    EXPECT_EQ(serverScore - before[0], points) << c.spawned << "/" << c.killed;
    EXPECT_EQ(clientScore - before[1], points) << c.spawned << "/" << c.killed;
    EXPECT_EQ(notices() - noticesBefore, c.bonus ? 1u : 0u) << c.spawned << "/" << c.killed;
  }
}

TEST_F(GameFlowSessionTest, BannerLinesReachTheHud) {
  struct Case {
    int state, planet, wave, totalWave;
    const char* lines[3];
  } cases[] = {
      {4, 3, 0, 21, {"En route to", "PLANET", ""}},
      {4, 5, 0, 41, {"Deep space encounter", "PLANET", ""}},
      {10, 1, 0, 10, {"", "Outstanding!", ""}},
      {10, 4, 0, 31, {"", "System Clear!", "Prepare for warp!"}},
      {14, 2, 4, 15, {"", "Game Over!", ""}},
      {15, 13, 0, 121, {"", "Excellent!", ""}},
  };
  for (const Case& c : cases) {
    clearLines();
    enter(c.state, c.planet, c.wave, c.totalWave);
    for (int m = 1; m <= 3; m++) {
      const std::string expected =
          std::string(c.lines[m - 1]) == "PLANET" ? text(TextId::PLANETNAME0 + c.planet) : c.lines[m - 1];
      EXPECT_EQ(line(m), expected) << "state " << c.state << " planet " << c.planet << " line " << m;
    }
  }
  // The loop takes its expected names from the language table; this literal ties one entry to a
  // known text.
  EXPECT_EQ(text(TextId::PLANETNAME0 + 5), "Comet Chase");
}

// A tip needs help switched on, game type 0 and a text for that state and place. The blank rows
// break one condition at a time: help off, type 2, planet 6, and a game over on planet 3 at wave
// 4.
TEST_F(GameFlowSessionTest, TipsShowInSoloGamesWithHelpOn) {
  const std::string missileTip = "Launch missiles by right-clicking or pressing ";
  struct Case {
    bool help;
    int gameType, state, planet, wave, totalWave;
    const char* tip[2];
  } cases[] = {
      {true, 0, 11, 3, 0, 21, {"Tip: Automatic fire overheats faster", "than firing each shot manually."}},
      {true, 0, 11, 1, 0, 1, {"Tip: Tap the fire button for single shots,", "or hold it down for continuous fire."}},
      {false, 0, 11, 3, 0, 21, {"", ""}},
      {true, 2, 11, 3, 0, 21, {"", ""}},
      {true, 0, 11, 6, 0, 51, {"", ""}},  // planets past 5 have no tip
      {true, 0, 14, 1, 9, 10, {"Tip: The U.C.O. always fires in a specific pattern.",
                               "Study it and wait for your opportunity!"}},
      {true, 0, 14, 2, 9, 20, {"Tip: The Mother-Hen ship's fire is periodic.", "Move away when it's about to fire!"}},
      {true, 0, 14, 5, 9, 50, {"Tip: The mysterious ship may spin,", "but it always fires straight down."}},
      {true, 0, 14, 3, 4, 25, {"", ""}},
  };
  for (const Case& c : cases) {
    clearLines();
    app->hstRecord->bInGameHelp = c.help;
    for (NetRole* role : {static_cast<NetRole*>(manager->server), static_cast<NetRole*>(manager->client)})
      role->gameType = c.gameType;
    // The game type is changed on both roles just around this entry and put back before the
    // checks, so a case with type 2 does not affect what follows.
    enter(c.state, c.planet, c.wave, c.totalWave);
    for (NetRole* role : {static_cast<NetRole*>(manager->server), static_cast<NetRole*>(manager->client)})
      role->gameType = 0;
    EXPECT_EQ(line(8), c.tip[0]) << c.state << " planet " << c.planet << " help " << c.help << " type " << c.gameType;
    EXPECT_EQ(line(9), c.tip[1]) << c.state << " planet " << c.planet << " help " << c.help << " type " << c.gameType;
  }
  // The missile tip names the bound key.
  clearLines();
  app->hstRecord->bInGameHelp = true;
  enter(11, 2, 0, 11);
  EXPECT_EQ(line(8), "Tip: Collect food items to earn missiles.");
  // rfind from position 0 finds the text at the very start or not at all, so this tests a prefix.
  // The checks after it want at least two more characters and no percent sign, which would mean an
  // unfilled placeholder.
  EXPECT_EQ(line(9).rfind(missileTip, 0), 0u) << line(9);
  EXPECT_GT(line(9).size(), missileTip.size() + 1) << "the key's name follows";
  EXPECT_EQ(line(9).find('%'), std::string::npos);
  // A comet tip is one of three; the single-line one leaves line 9 empty.
  for (int i = 0; i < 6; i++) {
    // The tip can differ from round to round, so six rounds sample the choice without promising
    // that all three appear. The checks hold whichever one comes.
    clearLines();
    enter(14, 5, 3, 44);
    const std::string first = line(8);
    EXPECT_TRUE(first == "Tip: Moving to the top of the screen" || first == "Tip: Comet tails are harmless." ||
                first == "Tip: When you run into a dead end,")
        << first;
    EXPECT_EQ(line(9).empty(), first == "Tip: Comet tails are harmless.") << first;
  }
}

// Each difficulty has its own ordered steps, and a grant takes the next open one from the current
// difficulty and from every easier one. Difficulty 0 goes through indices 4, 5 and 1; difficulty 1
// adds 0, 3 and 2; difficulty 2 adds 6. From an empty profile difficulty 1 therefore sets 4 and 0
// together, while with 4, 5, 1 and 0 already set it adds just 3.
TEST_F(GameFlowSessionTest, UnlockablesAreEarnedOnePerStepOfTheDifficulty) {
  using Flags = std::array<uint8_t, ProfileData::UNLOCKABLE_COUNT>;
  struct Case {
    int difficulty;
    Flags before, after;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0}},
      {0, {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 1, 0}},
      {0, {0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 0}},
      {0, {0, 1, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 0}},  // the easy steps are all earned
      {1, {0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0}},
      {1, {1, 1, 0, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 1, 0}},
      {1, {1, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 0}},
      {2, {0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1}},  // three at once on the hardest
      {2, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}},
  };
  const std::string announcement = "New unlockables are now available!";
  for (const Case& c : cases) {
    std::copy(c.before.begin(), c.before.end(), profile().unlocked);
    clearLines();
    // Nothing on a client.
    withRole(manager->client, [&] { GameFlow(clientGc()).grantUnlockables(); });
    EXPECT_TRUE(std::equal(c.before.begin(), c.before.end(), profile().unlocked));
    serverGc()->difficulty = c.difficulty;
    withRole(manager->server, [&] { GameFlow(serverGc()).grantUnlockables(); });
    EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), profile().unlocked)) << "difficulty " << c.difficulty;
    const bool earned = c.before != c.after;
    // The announcement may need some frames to reach the client's HUD. The loop ends once it
    // shows; where none is expected all ten frames pass, which gives an unwanted one time to
    // appear.
    for (int i = 0; i < 10 && line(9).empty(); i++) frame();
    EXPECT_EQ(line(9), earned ? announcement : "") << "difficulty " << c.difficulty;
  }
}

// The run without cheats is the control: it shows that state 9 at planet 13 does grant, so the
// empty result with a cheat counted is not just a grant that was missed. Index 4 suits any
// difficulty, being earned first on all three.
TEST_F(GameFlowSessionTest, ACheatedGameEarnsNoUnlockables) {
  for (int cheats : {1, 0}) {
    std::fill(std::begin(profile().unlocked), std::end(profile().unlocked), 0);
    onEveryPeer([&](GameController* gc) { gc->cheatCounter = cheats; });
    withRole(manager->server, [&] {
      serverGc()->state = 9;
      serverGc()->planet = 13;
      serverGc()->wave = 0;
      serverGc()->totalWave = 121;
      GameFlow(serverGc()).enter(9);
    });
    EXPECT_EQ(profile().unlocked[4], cheats ? 0 : 1) << cheats;
  }
}

// Progress shows in state 7 with enemy health above zero, and then either on wave 9 or with
// unlockable 3 enabled in a solo game. Each refused row lacks one of these. An enabledUnlockable
// of -1 leaves all of them off.
TEST_F(GameFlowSessionTest, WaveProgressShowsByOneRuleForFlowAndHud) {
  struct Case {
    const char* what;
    int state, health, wave;
    int enabledUnlockable, gameType;
    bool shown;
  } cases[] = {
      {"boss wave", 7, 400, 9, -1, 0, true},
      {"ordinary wave", 7, 400, 4, -1, 0, false},
      {"progress indicator on", 7, 400, 4, 3, 0, true},
      {"points indicator on", 7, 400, 4, 2, 0, false},
      {"indicator outside solo games", 7, 400, 4, 3, 2, false},
      {"no enemy health", 7, 0, 9, 3, 0, false},
      {"not in play", 6, 400, 9, 3, 0, false},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(profile().unlockableEnabled), std::end(profile().unlockableEnabled), 0);
    if (c.enabledUnlockable >= 0) profile().unlockableEnabled[c.enabledUnlockable] = 1;
    GameController* gc = clientGc();
    gc->state = c.state;
    gc->planet = 2;
    gc->wave = c.wave;
    gc->waveStats.enemyHealthSpawned = c.health;
    manager->client->gameType = c.gameType;
    bool flow = false;
    // The rule is asked directly first, then the HUD is rendered and its flag read. Both are
    // compared with the same expected value, so the two cannot drift apart unnoticed.
    withRole(manager->client, [&] { flow = gc->isWaveProgressShown(); });
    ContextGameHud* h = hud();
    withRole(manager->client, [&] { h->renderContents(); });
    manager->client->gameType = 0;
    EXPECT_EQ(flow, c.shown) << c.what;
    EXPECT_EQ(h->bWaveProgressDrawn, c.shown) << c.what;
  }
}

// The career and the Hall of Fame keep the same score for a game: points that come between the
// roll-up of one wave and the start of the next (a coin caught during the planet's tips, the
// planet title) count in the career as they do in the player's score.
TEST_F(GameFlowSessionTest, CareerScoreMatchesTheHallOfFameEntry) {
  // The steps follow the order of a real game from one wave through a beaten boss into the next
  // planet, and points are added after each entry. Those given in states 9, 11 and 4 fall between
  // two waves.
  struct Step {
    const char* what;
    int state, planet, wave, totalWave;
    int32_t points;  // earned while in that state
  } steps[] = {
      {"wave starts", 5, 1, 3, 4, 1000},
      {"wave in play", 7, 1, 3, 4, 40000},
      {"boss beaten", 8, 1, 9, 10, 2000},
      {"planet cleared", 10, 2, 0, 11, 3000},
      {"bookkeeping", 9, 2, 0, 11, 5000},
      {"tips before the jump", 11, 2, 0, 11, 9000},
      {"planet title", 4, 2, 0, 11, 7000},
      {"next wave starts", 5, 2, 0, 11, 8000},
      {"next wave in play", 7, 2, 0, 11, 16000},
  };
  // A copy, because the career keeps adding up over games; the game's share is the difference at
  // the end.
  const CareerStats before = profile().careerStats;
  int32_t earned = 0;
  for (const Step& s : steps) {
    enter(s.state, s.planet, s.wave, s.totalWave);
    onServer([&] { soloPlayer()->addScore(s.points); });
    earned += s.points;
    int32_t score = 0;
    withRole(manager->server, [&] { score = soloPlayer()->score; });
    ASSERT_GE(score, earned) << s.what;  // bonuses of the flow come on top
  }
  // The steps hand out 91000 points and the flow's bonuses come on top, so the final score is read
  // from the player after this entry. The high-score row, the career's increase and the game
  // statistics must all equal it.
  enter(13, 2, 0, 11);  // game over: the career and the high-score row are written
  int32_t finalScore = 0;
  withRole(manager->server, [&] { finalScore = soloPlayer()->score; });
  const int row = app->profileManager->newestHighScoreRow;
  ASSERT_GE(row, 0);
  EXPECT_EQ(app->hstRecord->highScores[row].score, finalScore);
  EXPECT_EQ(profile().careerStats.score - before.score, finalScore);
  EXPECT_EQ(serverGc()->gameStats.score, finalScore);
}

}  // namespace
