/*
 * Decides which medals a finished wave has earned and books them. judge is a pure rule table that
 * returns a bit mask; awardMedals feeds it the controller's three records, raises the profile
 * counters for the set bits and sends one notice with their number. It runs through a
 * GameController hook set by installHooks.
 */
#include "game/MedalAwards.h"

#include <bit>
#include <cstdint>

#include "frontend/CareerStats.h"
#include "frontend/GameApplication.h"
#include "frontend/ProfileManager.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"

namespace {

constexpr int MIN_COUNTED = 10;
constexpr double RATIO_NEEDED = 0.9;

// At least ten of `whole` and `part` at 90 % of them or more.
bool ninetyPercentOf(int32_t part, int32_t whole) {
  // The minimum is tested first, which also rules out division by zero. 9 of 10 passes, 8 of 9
  // fails for its size; without the casts 9 / 10 would be 0.
  return whole >= MIN_COUNTED && static_cast<double>(part) / static_cast<double>(whole) >= RATIO_NEEDED;
}

}  // namespace

uint32_t MedalAwards::judge(const CareerStats& w, const CareerStats& p, const CareerStats& g, int planetIndex,
                            int difficulty, bool planetDone, bool gameDone) {
  // The position in this table is the medal's bit and its index in medalCount, so reordering rows
  // would credit other counters.
  const bool earned[MEDAL_COUNT] = {
      w.largestMultikill >= 30,
      ninetyPercentOf(w.coinsCollected, w.coinsSpawned),
      ninetyPercentOf(w.shotsImpacted, w.shotsFired),
      ninetyPercentOf(w.foodCollected, w.foodSpawned),
      ninetyPercentOf(p.enemiesKilled, p.enemiesSpawned),
      p.livesLost == 0,
      p.missilesUsed == 0,
      p.powerupsSpawned > 0 && p.powerupsCollected == 0,
      g.wavesFlown >= WAVES_IN_GAME && g.missilesUsed == 0,
      g.wavesFlown >= WAVES_IN_GAME && g.livesLost == 0,
      difficulty == 0,
      difficulty == 1,
      difficulty == 2,
  };
  uint32_t judged = 0x000F;                                     // wave medals 0..3
  if (planetDone && planetIndex != 1) judged |= 0x00F0;        // planet medals 4..7
  if (gameDone) judged |= 0x1F00;                              // game medals 8..12
  // A rule that holds counts only if its group is judged: medals 0 and 5 give 0x21 with the planet
  // done, 0x01 without.
  uint32_t bits = 0;
  for (int k = 0; k < MEDAL_COUNT; k++)
    if (earned[k] && (judged & (1u << k))) bits |= 1u << k;
  return bits;
}

void MedalAwards::awardMedals(GameController* gc, bool planetDone, bool gameDone) {
  ServerScope scope;
  if (scope.isClient) return;
  NetRole* role = QovNetwork::getActiveRole();
  // This also meets the demand of findSoloPlayerInfo below, which is fatal outside a local game.
  if (!role || role->gameType != NetRole::GAME_LOCAL) return;
  const uint32_t bits =
      judge(gc->waveStats, gc->planetStats, gc->gameStats, gc->planet, gc->difficulty, planetDone, gameDone);
  if (!bits) return;
  if (application && application->profileManager) {
    ProfileData& profile = application->profileManager->current();
    // A count at its limit (a damaged record) stays there.
    for (int k = 0; k < MEDAL_COUNT; k++)
      if ((bits & (1u << k)) && profile.medalCount[k] < INT32_MAX) profile.medalCount[k] += 1;
  }
  MyRootObject* root = MyRootObject::get();
  // The notice does not depend on a profile being present; bits 0x21 report 2 medals.
  if (PlayerInfo* pi = root ? root->findSoloPlayerInfo() : nullptr)
    pi->giveBonus(BONUS_CAREER_MEDALS, std::popcount(bits));
}

void MedalAwards::installHooks() { GameController::hooks.awardMedals = &MedalAwards::awardMedals; }
