// Career medals: the rules of the thirteen medals, and who gets them.
#include <gtest/gtest.h>

#include "frontend/CareerStats.h"
#include "game/MedalAwards.h"
#include "support/SoloSession.h"

namespace {

// The mask of medal k in the result of judge, where several medals can be set at once: medals 5
// and 6 together give 32 + 64 = 96.
uint32_t bit(int k) { return 1u << k; }

// A planet record that earns no planet medal: deaths, missiles, power-ups taken.
void busy(CareerStats& p) { p.livesLost = p.missilesUsed = p.powerupsCollected = 1; }

TEST(MedalAwardsTest, RulesOfTheMedals) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and work on the
    // three records passed in.
    void (*fill)(CareerStats& wave, CareerStats& planet, CareerStats& game);
    int planet, difficulty;
    bool planetDone, gameDone;
    // The exact mask expected: a medal too many fails the row just as a missing one does.
    uint32_t earned;
  };
  // Rows come in pairs around a limit. 89 hits of 100 shots earn nothing and 90 earn bit(2). 9
  // coins of 9 earn nothing although none was missed, while 9 of 10 earn bit(1), so the number
  // spawned counts as well as the share.
  const Case cases[] = {
      {"quiet wave", [](CareerStats&, CareerStats&, CareerStats&) {}, 2, 0, false, false, 0},
      {"multikill of 30", [](CareerStats& w, CareerStats&, CareerStats&) { w.largestMultikill = 30; }, 2, 0, false,
       false, bit(0)},
      {"9 coins of 9", [](CareerStats& w, CareerStats&, CareerStats&) { w.coinsSpawned = w.coinsCollected = 9; }, 2,
       0, false, false, 0},
      {"9 coins of 10", [](CareerStats& w, CareerStats&, CareerStats&) { w.coinsSpawned = 10; w.coinsCollected = 9; },
       2, 0, false, false, bit(1)},
      {"accuracy 89 %", [](CareerStats& w, CareerStats&, CareerStats&) { w.shotsFired = 100; w.shotsImpacted = 89; },
       2, 0, false, false, 0},
      {"accuracy 90 %", [](CareerStats& w, CareerStats&, CareerStats&) { w.shotsFired = 100; w.shotsImpacted = 90; },
       2, 0, false, false, bit(2)},
      {"food", [](CareerStats& w, CareerStats&, CareerStats&) { w.foodSpawned = w.foodCollected = 12; }, 2, 0, false,
       false, bit(3)},
      {"flawless planet judged only when done",
       [](CareerStats&, CareerStats&, CareerStats&) {}, 2, 0, false, false, 0},
      {"flawless planet without power-ups", [](CareerStats&, CareerStats&, CareerStats&) {}, 2, 0, true, false,
       bit(5) | bit(6)},
      {"power-ups spawned, none taken",
       [](CareerStats&, CareerStats& p, CareerStats&) { p.powerupsSpawned = 3; }, 2, 0, true, false,
       bit(5) | bit(6) | bit(7)},
      {"planet 1 earns no planet medals", [](CareerStats&, CareerStats& p, CareerStats&) { p.powerupsSpawned = 3; }, 1,
       0, true, false, 0},
      {"kill ratio", [](CareerStats&, CareerStats& p, CareerStats&) {
         // Without this the finished planet would earn bit(5) and bit(6) too, as the rows with an
         // untouched planet record do, and would hide whether bit(4) came from the kills, 18 of
         // 20.
         busy(p);
         p.enemiesSpawned = 20;
         p.enemiesKilled = 18;
       }, 2, 0, true, false, bit(4)},
      {"game won after 119 waves", [](CareerStats&, CareerStats& p, CareerStats&) { busy(p); }, 12, 1, true, true,
       bit(11)},
      {"game won after 120 waves without deaths or missiles",
       [](CareerStats&, CareerStats& p, CareerStats& g) {
         busy(p);
         // One wave more than the loop's preset 119. That row earns its difficulty trophy alone,
         // while this one adds bit(8) and bit(9).
         g.wavesFlown = 120;
       }, 12, 2, true, true, bit(8) | bit(9) | bit(12)},
      {"rookie trophy", [](CareerStats&, CareerStats& p, CareerStats& g) {
         busy(p);
         g.wavesFlown = 121;
         // Lives lost cost bit(9); bit(8) stays because missilesUsed is still 0.
         g.livesLost = 4;
       }, 12, 0, true, true, bit(8) | bit(10)},
  };
  for (const Case& k : cases) {
    CareerStats wave, planet, game;
    // One wave short of the 120 needed, and set before fill runs so that a row can override it.
    game.wavesFlown = 119;
    game.livesLost = game.missilesUsed = 0;
    k.fill(wave, planet, game);
    EXPECT_EQ(MedalAwards::judge(wave, planet, game, k.planet, k.difficulty, k.planetDone, k.gameDone), k.earned)
        << k.what;
  }
}

class MedalAwardsGameTest : public SoloSession {};

TEST_F(MedalAwardsGameTest, OnlyASoloPlayerIsAwardedAndToldOnce) {
  for (int gameType : {ContextNetManager::GAME_LOCAL, ContextNetManager::GAME_DOUBLE}) {
    startGame(gameType);
    // Slot 1 holds the count of medal 2, not medal 1. The checks use differences, so they hold
    // whatever the profile starts with.
    const int before[2] = {profile().medalCount[0], profile().medalCount[2]};
    GameController* gc = serverGc();
    // 31 kills and 10 hits of 10 shots earn medals 0 and 2 at the same time.
    gc->waveStats.largestMultikill = 31;
    gc->waveStats.shotsFired = gc->waveStats.shotsImpacted = 10;
    onServer([&] { MedalAwards::awardMedals(gc, false, false); });
    frames(5);
    const bool solo = gameType == ContextNetManager::GAME_LOCAL;
    EXPECT_EQ(profile().medalCount[0] - before[0], solo ? 1 : 0) << gameType;
    EXPECT_EQ(profile().medalCount[2] - before[1], solo ? 1 : 0) << gameType;
    ContextGameHud* hud = hudOf(clientGc());
    ASSERT_NE(hud, nullptr);
    // Two medals are earned in the solo game, yet one notice is expected for both.
    EXPECT_EQ(hud->noticeList.countChildren(), solo ? 1 : 0) << gameType;
    endGame();
  }
}

}  // namespace
