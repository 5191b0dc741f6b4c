// The in-game HUD on the local clients of a real game: panels and readouts per local player
// (mirrored for the second player on one machine), the rolling score, the notice stack, the
// overheat beep, the network scoreboard and the debug readout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/BonusNotice.h"
#include "game/ContextGameHud.h"
#include "game/PlayerObject.h"
#include "support/SoloSession.h"

namespace {

// Tests set fields of the PlayerInfo or GameController, draw one client's HUD through render(),
// then read what it recorded in drawnPanels and drawnTexts. These records describe the latest draw
// only, so each render() replaces what the one before it left.
class ContextGameHudTest : public SoloSession {
protected:
  ContextGameHud* hud(GameClientRole* role) { return hudOf(rootOf(role)->gameController); }
  PlayerInfo* localInfo(GameClientRole* role) {
    PlayerInfo* pi = nullptr;
    withRole(role, [&] { pi = rootOf(role)->findLocalPlayerInfo(); });
    return pi;
  }
  // Draws the role's HUD and returns it.
  ContextGameHud* render(GameClientRole* role) {
    ContextGameHud* h = hud(role);
    withRole(role, [&] { h->renderContents(); });
    return h;
  }
  // The first text drawn with these letters (and at x, when given).
  static const ContextGameHud::Text* findText(const ContextGameHud* h, const std::string& text, float x = NAN) {
    // Without an x the default is NAN, which equals nothing, so the isnan test is what lets any
    // position match. The result points into drawnTexts: look the text up again after another
    // render.
    auto it = std::find_if(h->drawnTexts.begin(), h->drawnTexts.end(),
                           [&](auto& t) { return t.text == text && (std::isnan(x) || t.x == x); });
    return it == h->drawnTexts.end() ? nullptr : &*it;
  }
};

TEST_F(ContextGameHudTest, PanelsStandAtTheEdgeOfEachLocalPlayer) {
  startGame(ContextNetManager::GAME_DOUBLE);
  struct Case {
    GameClientRole* role;
    // The side of the screen: -1 is left, 1 is right. Mirrored places are multiplied by it, so 400
    // * sigma gives -400 for the first player and 400 for the second, and a scale of -sigma flips
    // only the second player's art.
    float sigma;
    const char* bottom;
    float bottomX;  // player 2's panel stands 14 units further in: its art sits nearer its outer end
    // The lower readouts are not mirrored: on both sides they run left to right from textX + 96,
    // so they start at -370 for the first player and at 247 for the second, 40 units apart.
    float textX;
    int scoreAlignment;
  } cases[] = {{manager->client, -1.0f, "hud:1", -466.0f, -466.0f, 9},
               {manager->client2, 1.0f, "hud:2", 452.0f, 151.0f, 3}};
  for (const Case& k : cases) {
    PlayerInfo* pi = localInfo(k.role);
    ASSERT_NE(pi, nullptr);
    pi->lives = 4;
    pi->missiles = 2;
    pi->food = 17;
    ContextGameHud* h = render(k.role);
    ASSERT_EQ(h->drawnPanels.size(), 2u);
    EXPECT_EQ(h->drawnPanels[0].skin, "hud:0");
    EXPECT_EQ(h->drawnPanels[0].position, Vec3(400.0f * k.sigma, 300.0f, 0.0f));
    EXPECT_EQ(h->drawnPanels[0].scaleX, -k.sigma);
    EXPECT_EQ(h->drawnPanels[1].skin, k.bottom);
    EXPECT_EQ(h->drawnPanels[1].position, Vec3(k.bottomX, -300.0f, 0.0f));
    EXPECT_EQ(h->heatGauge.position, Vec3(228.0f * k.sigma, 286.0f, 0.0f));
    EXPECT_EQ(h->heatGauge.scale, Vec3(-k.sigma, 1.0f, 1.0f));
    ASSERT_EQ(h->drawnTexts.size(), 5u);
    EXPECT_EQ(h->drawnTexts[0].x, -95.0f * k.sigma + 400.0f * k.sigma);
    EXPECT_EQ(h->drawnTexts[0].y, 298.0f);
    EXPECT_EQ(h->drawnTexts[0].alignment, k.scoreAlignment);
    // The null entry leaves the third readout's text unchecked, while its place, color and
    // alignment are still compared.
    const char* values[4] = {"4", "2", nullptr, "17"};
    for (int i = 0; i < 4; i++) {
      const ContextGameHud::Text& t = h->drawnTexts[1 + i];
      if (values[i]) {
        EXPECT_EQ(t.text, values[i]);
      }
      EXPECT_EQ(t.x, k.textX + 96.0f + 40.0f * i);
      EXPECT_EQ(t.y, -294.0f);
      EXPECT_EQ(t.color, 0xC0FFFFFFu);
      EXPECT_EQ(t.alignment, 34);
    }
    EXPECT_FALSE(h->bWaveProgressDrawn);
  }
}

TEST_F(ContextGameHudTest, ScoreRollsUpAndDropsAtOnce) {
  startGame();
  PlayerInfo* pi = localInfo(manager->client);
  pi->score = 10000;
  auto shown = [&] { return render(manager->client)->drawnTexts[0].text; };
  int rising = 0;
  std::string last;
  for (int i = 0; i < 50; i++) {  // one second
    frame();
    const std::string s = shown();
    // Counts changes of the drawn text. The first frame counts too, since last starts empty; a
    // score that jumped straight to its value would give far fewer than the ten changes exceeded
    // below.
    if (s != last) rising++;
    last = s;
    if (i == 19) {
      EXPECT_NE(s, "10,000") << "after 0.4 s";
    }
  }
  EXPECT_GT(rising, 10);
  EXPECT_EQ(last, "10,000");
  // Only a rise is rolled: a lower score has to show in full after a single frame.
  pi->score = 500;
  frame();
  EXPECT_EQ(shown(), "500");
}

TEST_F(ContextGameHudTest, FiveNoticesStackAndTheOldestLeavesFirst) {
  startGame();
  ContextGameHud* h = hud(manager->client);
  std::vector<BonusNotice*> notices;
  withRole(manager->client, [&] {
    // Seven notices are two more than the stack holds, so the last two have to wait for a place.
    for (int i = 0; i < 7; i++) {
      ContextGameHud::showNotice("Bonus " + std::to_string(i), "", 0x800080FF);
      // A new notice is linked at the end of the list, so the last child is the one just shown.
      notices.push_back(static_cast<BonusNotice*>(QovBase::fromLink(h->noticeList.lastChild)));
    }
  });
  frame();
  for (int i = 0; i < 5; i++) EXPECT_EQ(notices[i]->basePosition, Vec3(-400.0f, 250.0f - 30.0f * i, 0.0f)) << i;
  // A waiting notice's clock stands still, so its time on screen is not used up before it enters
  // the stack.
  EXPECT_EQ(notices[5]->timeInState, 0.0);
  int framesToFirstLeave = 0;
  // The frame limit ends the loop if no notice ever leaves; the time check below then fails.
  while (h->noticeList.countChildren() == 7 && framesToFirstLeave < 500) {
    frame();
    framesToFirstLeave++;
  }
  EXPECT_NEAR(framesToFirstLeave * 0.02, 2.0, 0.1);
  frame();
  EXPECT_GT(notices[5]->timeInState, 0.0);  // the sixth has entered the stack
  // Starts at one because the frame run just above already belongs to this wait.
  int framesToSecondLeave = 1;
  while (h->noticeList.countChildren() == 6 && framesToSecondLeave < 500) {
    frame();
    framesToSecondLeave++;
  }
  // The five entered together but leave one at a time: the first after about 2 s, the second about
  // 1 s later.
  EXPECT_NEAR(framesToSecondLeave * 0.02, 1.0, 0.1);
}

TEST_F(ContextGameHudTest, OverheatBeepSoundsOnceEachTimeTheHeatFallsBack) {
  startGame();
  ContextGameHud* h = hud(manager->client);
  PlayerObject* ship = localInfo(manager->client)->getShip();
  ASSERT_NE(ship, nullptr);
  struct Case {
    const char* what;
    std::vector<float> heats;
    int beeps;
  } cases[] = {
      {"rise over 0.3, fall below 0.15", {0.2f, 0.35f, 0.1f, 0.1f}, 1},
      {"between 0.2 and 0.25", {0.2f, 0.25f, 0.2f, 0.25f}, 0},
      {"twice", {0.4f, 0.1f, 0.4f, 0.12f}, 2},
  };
  for (const Case& k : cases) {
    // Disarmed first, so that no case inherits the state the previous one ended in.
    h->bOverheatBeepArmed = false;
    int beeps = 0;
    for (float heat : k.heats) {
      ship->heat = heat;
      // The beep is read from the flag going from armed to disarmed. Heat above 0.3 counts as
      // armed already, since the tick itself arms it. In the first case 0.35 arms, the first 0.1
      // disarms and counts one, and the second 0.1 finds nothing armed.
      const bool armedBefore = h->bOverheatBeepArmed || heat > 0.3f;
      // Ticks the HUD alone instead of running a frame, so the game does not run between the heats
      // set here.
      withRole(manager->client, [&] { h->tickContents(0.0, 0.0); });
      if (armedBefore && !h->bOverheatBeepArmed) beeps++;
    }
    EXPECT_EQ(beeps, k.beeps) << k.what;
  }
}

TEST_F(ContextGameHudTest, NetworkGamesShowTheScoreboard) {
  startGame();
  PlayerInfo* pi = localInfo(manager->client);
  pi->name = "Bartholomew-Maximilian";
  // In seconds: 0.0424 is drawn as 42ms.
  pi->ping = 0.0424f;
  ContextGameHud* h = render(manager->client);
  EXPECT_EQ(h->drawnPanels.size(), 2u);  // solo: no scoreboard
  manager->client->gameType = 2;
  struct Case {
    // The scoreboard shows one column at a time and the HUD's clock chooses it; these times fall
    // in three different turns.
    double time;
    const char* title;
    const char* value;
  } cases[] = {{0.5, "Score", "0"}, {3.5, "Lives", "5"}, {6.5, "Ping", "42ms"}};
  for (const Case& k : cases) {
    h->time = k.time;
    withRole(manager->client, [&] { h->tickContents(0.0, 0.0); });
    render(manager->client);
    ASSERT_EQ(h->drawnPanels.size(), 3u);
    EXPECT_EQ(h->drawnPanels[2].skin, "gui-game-scoreboard:0");
    EXPECT_EQ(h->drawnPanels[2].position, Vec3(190.0f, 260.0f, 0.0f));  // one player
    const ContextGameHud::Text* title = findText(h, k.title);
    ASSERT_NE(title, nullptr) << k.title;
    EXPECT_EQ(title->x, 199.0f);
    EXPECT_EQ(title->y, 298.0f);
    EXPECT_EQ(title->color, 0x7F80C0FFu);
    // The x matters: the player's own panel draws the same lives count, so the text alone could
    // match the wrong readout.
    const ContextGameHud::Text* value = findText(h, k.value, 399.0f);
    ASSERT_NE(value, nullptr) << k.value;
    EXPECT_EQ(value->y, 278.0f);
    EXPECT_EQ(value->alignment, 9);
    EXPECT_NE(findText(h, "Bartholomew..."), nullptr);
  }
  manager->client->gameType = 0;
}

TEST_F(ContextGameHudTest, DebugReadoutShowsTheCounters) {
  startGame();
  GameController* gc = clientGc();
  gc->planet = 3;
  gc->planetProgress = 0.25f;
  gc->totalWave = 24;
  gc->waveProgress = 0.2f;
  gc->wave = 3;
  ContextGameHud* h = render(manager->client);
  EXPECT_EQ(findText(h, "waveInPlanet 3"), nullptr);
  qov->debugLevel |= 0x100;
  render(manager->client);
  // Cleared before the checks, so a failed assertion cannot leave the flag set; the texts already
  // drawn stay readable.
  qov->debugLevel &= ~0x100;
  const ContextGameHud::Text* planet = findText(h, "planet 3 (25.00%)");
  ASSERT_NE(planet, nullptr);
  EXPECT_EQ(planet->y, 290.0f);
  EXPECT_EQ(planet->alignment, 4);
  EXPECT_NE(findText(h, "wave 24 (20.00%)"), nullptr);
  EXPECT_NE(findText(h, "waveInPlanet 3"), nullptr);
}

TEST_F(ContextGameHudTest, WaveProgressShowsOnThePlanetsLastWave) {
  startGame();
  GameController* gc = clientGc();
  gc->state = 7;
  gc->planet = 2;
  gc->wave = 9;
  // 100 damage out of 400 health gives the bar 0.25 and the text 25.0%.
  gc->waveStats.enemyHealthSpawned = 400;
  gc->waveStats.damageDealt = 100;
  frame();
  // Set again so that the draw sees state 7 whatever the frame did to it.
  gc->state = 7;
  ContextGameHud* h = render(manager->client);
  EXPECT_TRUE(h->bWaveProgressDrawn);
  EXPECT_FLOAT_EQ(h->waveProgressBar.value, 0.25f);
  EXPECT_NE(findText(h, "25.0%"), nullptr);
  // Only the wave number changes here, so it alone decides that the bar goes away.
  gc->wave = 4;
  render(manager->client);
  EXPECT_FALSE(h->bWaveProgressDrawn);
}

}  // namespace
