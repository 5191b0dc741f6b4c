/*
 * Carries a game through its timed states. enter() turns a state number into one entry action,
 * which shows text, starts sounds or builds a wave and then, in nearly every case, schedules its
 * successor through next(). A wave runs from WAVE_START through WAVE_GREETING to WAVE_IN_PLAY;
 * after it, waveCleared advances the counters and bookkeeping books the statistics and picks the
 * next wave or the planet's end. The shared state sits in the controller gc, so every step after
 * waveCleared sees the planet and wave that come next, not those just flown.
 */
#include "game/GameFlow.h"

#include <algorithm>
#include <vector>

#include "audio/Sound.h"
#include "effects/OverlayStack.h"
#include "enemies/TimedEmitter.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/BossWaves.h"
#include "game/ContextGameBackground.h"
#include "game/EnemySpawner.h"
#include "game/GameController.h"
#include "game/GameObject.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "game/WaveSwitch.h"
#include "graphics/ResourceManager.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/Weapon.h"

namespace {

constexpr const char* FLOW_FUNCTION = "GameController::local_onStateChange";
constexpr int GAME_FLOW_GAME_LAN = 2;
constexpr int GAME_INTERNET = 3;
constexpr int BONUS_WEAPON_CATCH_UP = 7;
constexpr int BONUS_ALL_KILLED = 9;
// Smallest wave that can earn the all-killed bonus: 9 kills out of 9 pay nothing, 10 out of 10 do.
constexpr int ALL_KILLED_MIN = 10;

// Music by planet (-1: the prologue starts none).
constexpr int PLANET_MUSIC[GameController::PLANETS] = {-1, 1, 2, 3, 1, 6, 2, 3, 1, 2, 6, 3, 7};

// The tip pair shown before the jump to a planet (0: none); the missile tip's second line
// names the missile key.
struct PlanetTip {
  int planet, first, second;
};
// Keyed by the planet the players are about to reach, because waveCleared has already raised
// gc->planet when planetTips searches this table.
constexpr PlanetTip TIPS_BEFORE_JUMP[] = {{2, TextId::TIPMISSILES1, TextId::TIPMISSILES2},
                                     {3, TextId::TIPOVERHEAT1, TextId::TIPOVERHEAT2},
                                     {4, TextId::TIPWEAKNESS1, TextId::TIPWEAKNESS2},
                                     {5, TextId::TIPSLOWFIRE1, TextId::TIPSLOWFIRE2}};

// Unlockable flags, in the order each step of a completed game tries them.
constexpr int UNLOCK_ANY[] = {4, 5, 1};
constexpr int UNLOCK_MEDIUM[] = {0, 3, 2};
constexpr int UNLOCK_HARD = 6;

void flowError(const char* message) {
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", message, FLOW_FUNCTION, "GameFlow.cpp",
                      __LINE__);
}

void setEveryWeapon(int32_t type, int32_t firepower) {
  for (PlayerInfo* pi : GameController::playerRecords())
    if (PlayerObject* ship = pi->getShip()) ship->setWeapon(type, firepower);
}

// Null until the application exists; keyName turns that into an empty key name.
const HstRecord* gameFlowSettings() { return application ? application->hstRecord.get() : nullptr; }
// Without an active role the game counts as local, so solo-only code still works then.
int gameType() {
  NetRole* role = QovNetwork::getActiveRole();
  return role ? role->gameType : NetRole::GAME_LOCAL;
}
// Both random helpers use the active role without a null test, so they may be called only while a
// role exists.
float randomF(float x) { return QovNetwork::getActiveRole()->netRandom.getF(x); }
uint32_t randomI(uint32_t n) { return QovNetwork::getActiveRole()->netRandom.getI(n); }

}  // namespace

void GameFlow::enter(int state) {
  switch (state) {
    case NEW_GAME: return newGame();
    case PLANET_CUTSCENE: return planetCutscene();
    case ARRIVAL: return arrival();
    case PLANET_TITLE: return planetTitle();
    case WAVE_START: return waveStart();
    case WAVE_GREETING: return waveGreeting();
    case WAVE_CLEARED: return waveCleared();
    case BOOKKEEPING: return bookkeeping();
    case PLANET_CLEARED: return planetCleared();
    case PLANET_TIPS: return planetTips();
    // Both fades share one action, which tells them apart by gc->state; the controller must
    // therefore already hold the new state when enter() runs.
    case FADE_BEFORE_CUTSCENE:
    case FADE_AFTER_GAME_OVER: return fadeOut();
    case GAME_OVER: return gameOver();
    case GAME_OVER_BANNER: return gameOverBanner();
    case GAME_WON: return gameWon();
    case VICTORY_CUTSCENE: return victoryCutscene();
    case END: return finish();
    default: return;  // the wave in play has no entry action
  }
}

// ---- helpers

void GameFlow::next(int state, double delay) { gc->rpc_setStateDelayed(state, delay); }

// Callers give either a text id with an empty string, or id 0 with a finished string when the text
// had to be formatted first.
void GameFlow::line(int messenger, int textId, const std::string& text, float seconds) {
  gc->setMessage(messenger, textId, text, seconds);
}

// The resource is cast to Sound without a check, so the name must belong to a sound. A null result
// is fine, because playSound ignores it.
void GameFlow::sound(const char* name) {
  if (qov->resourceManager) GameObject::playSound(static_cast<Sound*>(qov->resourceManager->find(name, false)));
}

// With no hook set nothing is shown, yet the calling state still schedules its successor, so the
// flow does not stall.
void GameFlow::overlayStack(int stack) {
  if (GameController::hooks.showOverlayStack) GameController::hooks.showOverlayStack(gc, stack);
}

void GameFlow::createOverlayStack(GameController*, int stack) {
  MyRootObject* root = MyRootObject::get();
  // Leaving before the allocation means that no overlay is created that nobody would hold.
  if (!root) return;
  auto* overlay = new OverlayStack();
  QovNetwork::getActiveRole()->registerObject(overlay, 0);
  overlay->setStack(stack);
  overlay->rpc_netPostReplicate();
  overlay->rpc_netPostSpawn();
  root->setOverlay(overlay);
}

std::string GameFlow::waveText() const {
  // The number is totalWave itself, counted from 0, unlike the warp text in fillWave, which adds 1
  // to the planet's own wave.
  return stringFormat(qov->language->get(TextId::WAVEX), gc->totalWave);
}

std::string GameFlow::keyName(int binding) const {
  const HstRecord* hst = gameFlowSettings();
  if (!hst || binding < 0 || binding >= HstRecord::KEY_COUNT) return std::string();
  const int code = hst->keyBindings[binding];
  if (code < 0 || code >= Language::KEY_NAME_COUNT) return std::string();
  // fillKeyNames receives only a bare pointer, so the vector needs a slot for every key name
  // before the call.
  std::vector<std::string> names(Language::KEY_NAME_COUNT);
  qov->language->fillKeyNames(qov->language->currentLanguage, names.data());
  return names[code];
}

int GameFlow::planetMusic(int planet) {
  // PLANET_DONE (13) lies outside the table too, but bookkeeping sends a finished game to
  // GAME_WON, so planetTitle does not ask for it.
  if (planet < 0 || planet >= GameController::PLANETS) flowError("Should not be here");
  return PLANET_MUSIC[planet];
}

// Integer division drops the half: planet 5 gives 5 / 2 = 2, so 1 for an ordinary wave and 4 for
// the last one. Planets 0 and 1 give -1 for ordinary waves, a target that a ship with firepower 0
// already meets.
int32_t GameFlow::catchUpFirepower(int planet, bool bLastWave) { return bLastWave ? planet / 2 + 2 : planet / 2 - 1; }

void GameFlow::showTip(int textId1, const std::string& text1, int textId2, const std::string& text2,
                       double seconds) {
  if (!gc->areTipsEnabled()) return;
  line(8, textId1, text1, static_cast<float>(seconds));
  // The second line is optional: id 0 with an empty text leaves messenger 9 untouched.
  if (textId2 != 0 || !text2.empty()) line(9, textId2, text2, static_cast<float>(seconds));
}

void GameFlow::grantUnlockables() {
  ServerScope scope;
  if (scope.isClient || gameType() != NetRole::GAME_LOCAL || !application || !application->profileManager) return;
  uint8_t* unlocked = application->profileManager->current().unlocked;
  // Sets the first flag in the order that is still 0 and reports true; when all are set it changes
  // nothing and reports false.
  auto earnFirst = [unlocked](std::initializer_list<int> order) {
    for (int i : order)
      if (!unlocked[i]) return unlocked[i] = 1, true;
    return false;
  };
  bool earned = earnFirst({UNLOCK_ANY[0], UNLOCK_ANY[1], UNLOCK_ANY[2]});
  // The steps add up, and |= runs its right side even if a flag was already earned. A first win at
  // difficulty 2 with no flags set earns 4, 0 and 6; a second one earns 5 and 3, as the hard step
  // has nothing left.
  if (gc->difficulty >= 1) earned |= earnFirst({UNLOCK_MEDIUM[0], UNLOCK_MEDIUM[1], UNLOCK_MEDIUM[2]});
  if (gc->difficulty >= 2) earned |= earnFirst({UNLOCK_HARD});
  // One message covers however many flags were earned, and it bypasses showTip, so it appears even
  // with tips switched off.
  if (earned) line(9, TextId::TIPNEWUNLOCKABLES, std::string(), 5.0f);
}

// ---- states

void GameFlow::newGame() {
  overlayStack(1);
  next(PLANET_CUTSCENE, 1.0);
}

void GameFlow::planetCutscene() {
  // newGame shows stack 1 and the victory shows 14, so planets 1 to 12 take stacks 2 to 13. The
  // prologue, planet 0, adds none of its own.
  if (gc->planet > 0) overlayStack(gc->planet + 1);
  // The prologue is flown with a strong weapon; the reset at planet 1 takes it away again, so the
  // real game starts from firepower 0.
  if (gc->planet == 0) setEveryWeapon(4, 10);
  if (gc->planet == 1) setEveryWeapon(0, 0);
  next(ARRIVAL, 1.0);
}

void GameFlow::arrival() {
  if (gc->background) gc->background->setScroll(0.0f, 25.0f, 0.0f, false);
  if (gc->planet == 0) {
    const int type = gameType();
    if (type == GAME_FLOW_GAME_LAN || type == GAME_INTERNET)
      line(9, 0, stringFormat(qov->language->get(TextId::TIPCHAT), keyName(HstRecord::KEY_CHAT).c_str()), 4.0f);
    if (gc->areTipsEnabled())
      gc->say(0,
              stringFormat(qov->language->get(TextId::TIPFLYAROUND), keyName(HstRecord::KEY_UP).c_str(),
                           keyName(HstRecord::KEY_DOWN).c_str(), keyName(HstRecord::KEY_LEFT).c_str(),
                           keyName(HstRecord::KEY_RIGHT).c_str()),
              4.0);
  }
  // planetTips starts the engine sound only for jumps to planet 2 and beyond, so earlier arrivals
  // have nothing to stop.
  if (gc->planet >= 2) sound("hyperspaceEngineStop");
  next(PLANET_TITLE, 3.0);
}

void GameFlow::planetTitle() {
  const int music = planetMusic(gc->planet);
  // Cleared before the planet's first wave, since bookkeeping adds each wave's statistics to this
  // total.
  gc->planetStats.reset();
  // The planet name ids must stay consecutive and in planet order, because the id is computed by
  // addition.
  const std::string name = qov->language->get(TextId::PLANETNAME0 + gc->planet);
  if (gc->planet == 0) {
    line(2, TextId::PLANETNAME0, std::string(), 3.0f);
  } else {
    // These are the two planets for which fillWave builds comet and asteroid waves.
    const bool bDeepSpace = gc->planet == 5 || gc->planet == 10;
    line(1, bDeepSpace ? TextId::WAVEENCOUNTER : TextId::WAVEENROUTE, std::string(), 3.0f);
    line(2, 0, name, 3.0f);
  }
  // The prologue's -1 fails this test, so whatever is playing goes on.
  if (music > 0) gc->setMusic(music);
  next(WAVE_START, 4.0);
}

void GameFlow::waveStart() {
  catchUpWeapons();
  // Cleared before any enemy of the wave is made, so that waveCleared compares the spawned and
  // killed counts of this wave alone.
  gc->waveStats.reset();
  line(2, 0, waveText(), 3.0f);
  // One spawner per wave: a kind that is not built in is reported once.
  EnemySpawner spawner(static_cast<float>(WaveBuilder::screenWidth()),
                       static_cast<float>(WaveBuilder::screenHeight()));
  TimedEmitter* emitter = spawner.emitter(3.0, 0.001, 0.001);
  fillWave(spawner, emitter);
  // The emitter joins the enemy layer only after fillWave has given it its content.
  gc->layerEnemies->rpc_addChild(emitter);
  next(WAVE_GREETING, 3.0);
}

// The order of the branches matters. The last wave is tested first, so planets 5 and 10 get a boss
// as well; they are tested before the second-to-last wave, so they have no present shower.
void GameFlow::fillWave(EnemySpawner& spawner, TimedEmitter* emitter) {
  WaveSwitch waves(gc, spawner);
  const float hw = static_cast<float>(WaveBuilder::screenWidth() / 2);
  const float hh = static_cast<float>(WaveBuilder::screenHeight() / 2);
  const float scrollY = static_cast<float>(gc->wave + 1) * 25.0f;
  const int p = gc->planet;
  if (gc->isLastWave()) {
    // waveCleared stopped the planet's music on the way to this wave, so the boss music starts
    // here.
    gc->setMusic(p == 12 ? 5 : 4);
    gc->background->setScroll(0.0f, 0.0f, 0.0f, false);
    BossWaves(gc, spawner).createBoss(emitter);
  } else if (p == 5) {
    gc->background->setScroll(0.0f, 350.0f, 0.0f, false);
    line(2, 0, stringFormat(qov->language->get(TextId::WAVEWARP), gc->wave + 1), 3.0f);
    if (gc->wave == 0) gc->showZoneBanner(Vec3(0.0f, -0.9f * hh, 0.0f), 0.8f * hw, false);
    if (gc->wave == 8) line(3, TextId::WAVEWARPB, std::string(), 3.0f);
    waves.addCometShower(emitter);
  } else if (p == 10) {
    gc->background->setScroll(0.0f, scrollY, 0.0f, false);
    // waveStart has already put the wave number on messenger 2. This branch needs that one for its
    // own text, so it repeats the number on messenger 1.
    line(1, 0, waveText(), 3.0f);
    line(2, TextId::WAVEINCOMING, std::string(), 3.0f);
    if (gc->wave == 4)
      line(3, TextId::WAVEINCOMING2A, std::string(), 3.0f);
    else if (gc->isSecondToLastWave())
      line(3, TextId::WAVEINCOMING2B, std::string(), 3.0f);
    waves.addAsteroidShowerByWave(emitter);
  } else if (gc->isSecondToLastWave()) {
    gc->background->setScroll(0.0f, scrollY, 0.0f, false);
    if (p == 12) {
      line(1, TextId::WAVEPASSINGTHROUGH, std::string(), 3.0f);
      line(2, TextId::WAVEPLANETMERCURY, std::string(), 3.0f);
    } else {
      line(1, 0, waveText(), 3.0f);
      line(2, TextId::WAVEBONUS, std::string(), 3.0f);
    }
    waves.addPresentShower(emitter);
  } else {
    gc->background->setScroll(0.0f, scrollY, 0.0f, false);
    waves.createWave(emitter);
    if (p == 12) {
      line(1, TextId::WAVEPASSINGTHROUGH, std::string(), 3.0f);
      // Wave n shows id WAVEPLANET0 + n, so these ids must be consecutive too.
      line(2, TextId::WAVEPLANET0 + gc->wave, std::string(), 3.0f);
      // The other waves still send messenger 3 a message, with id 0 and no text.
      line(3, gc->wave == 6 ? TextId::WAVEWOOHOO : 0, std::string(), 3.0f);
    }
  }
}

void GameFlow::catchUpWeapons() {
  const int32_t target = catchUpFirepower(gc->planet, gc->isLastWave());
  for (PlayerInfo* pi : GameController::playerRecords()) {
    PlayerObject* ship = pi->getShip();
    if (!ship || !ship->weapon || ship->weapon->firepower >= target) continue;
    // Firepower is not written here: each missing step becomes one powerup. A ship at 1 with a
    // target of 4 gets three.
    for (int32_t i = ship->weapon->firepower; i < target; i++) spawnPowerupFor(pi);
    // Given once per player, however many powerups were made.
    pi->giveBonus(BONUS_WEAPON_CATCH_UP, 0);
  }
}

void GameFlow::spawnPowerupFor(PlayerInfo* player) {
  auto* item = new CollectiblePowerup();
  QovNetwork::getActiveRole()->registerObject(item, 0);
  // Two separate statements fix the order of the draws; C++ leaves the evaluation order of
  // arguments open, so drawing inside the spawn call could swap them. Draws of 0.1 and 0.9 give a
  // = 1.15 and b = 0: horizontally at 0, and 15 percent beyond half the screen height.
  const float a = 1.05f + randomF(0.25f);
  const float b = randomF(1.8f) - 0.9f;
  item->spawn(b * static_cast<float>(WaveBuilder::screenWidth() / 2),
              a * static_cast<float>(WaveBuilder::screenHeight() / 2), 0.0f);
  item->rpc_netPostReplicate();
  item->rpc_netPostSpawn();
  item->setRecipient(player);
  gc->layerCollectibles->rpc_addChild(item);
}

void GameFlow::waveGreeting() {
  if (gc->totalWave == 0) gc->say(0, qov->language->get(TextId::BUBBLEFIREATWILL), 0.0);
  if (gc->totalWave == 1) gc->say(0, qov->language->get(TextId::BUBBLEDIDOZIDS), 0.0);
  if (gc->totalWave == WaveSwitch::CLOSED_WAVE) gc->say(0, qov->language->get(TextId::BUBBLEMONEYBACK), 0.0);
  next(WAVE_IN_PLAY, 0.1);
}

void GameFlow::waveCleared() {
  gc->totalWave += 1;
  gc->wave += 1;
  // Share of the whole game: 30 waves flown give 30 / 120 = 0.25.
  gc->waveProgress = std::clamp(static_cast<float>(gc->totalWave) / LAST_WAVE_NUMBER, 0.0f, 1.0f);
  // The range test must come first, as it guards the index into wavesPerPlanet.
  if (gc->planet >= 0 && gc->planet < GameController::PLANETS && gc->wave >= gc->wavesPerPlanet[gc->planet]) {
    gc->planet += 1;
    gc->wave = 0;
    // Uses the planet just entered: planet 1 gives 0, planet 12 gives 1, and 13 would give 12 /
    // 11, which the clamp cuts to 1.
    gc->planetProgress = std::clamp(static_cast<float>(gc->planet - 1) / 11.0f, 0.0f, 1.0f);
  }
  MyRootObject::consolePrint(FLOW_FUNCTION, stringFormat("Wave is now %d", gc->totalWave));
  gc->waveStats.wavesFlown += 1;
  const std::vector<PlayerInfo*> all = GameController::playerRecords();
  // A reference, not a copy. The statistics stay in place after this state because bookkeeping
  // still has to add them to the totals.
  const CareerStats& w = gc->waveStats;
  if (w.enemiesSpawned >= ALL_KILLED_MIN && w.enemiesKilled == w.enemiesSpawned)
    for (PlayerInfo* pi : all) pi->giveBonus(BONUS_ALL_KILLED, w.enemiesKilled);
  // Must be tested before wave == 0, since finishing the last planet also sets the wave to 0 and
  // would otherwise lead to the ordinary planet end.
  if (gc->planet == PLANET_DONE) {
    for (PlayerInfo* pi : all) {
      // Leftovers become score: 3 lives and 2 missiles add 75000 + 20000 = 95000.
      pi->addScore(pi->lives * 25000);
      pi->addScore(pi->missiles * 10000);
    }
    gc->stopMusic(2.0f);
    next(BOOKKEEPING, 3.0);
  } else if (gc->wave == 0) {
    gc->stopMusic(2.0f);
    next(PLANET_CLEARED, 3.0);
  } else if (gc->isLastWave()) {
    gc->stopMusic(2.0f);
    next(BOOKKEEPING, 3.0);
  } else {
    next(BOOKKEEPING, 1.5);
  }
}

void GameFlow::bookkeeping() {
  // The counters have already moved on, so wave 0 means that a planet was just finished.
  const bool planetStart = gc->wave == 0;
  const bool complete = gc->planet == PLANET_DONE;
  gc->planetStats.add(gc->waveStats);
  gc->gameStats.add(gc->waveStats);
  const GameController::Hooks& hooks = GameController::hooks;
  // A non-zero cheat counter blocks medals and unlockables, but checkpoints and the game record
  // are still written.
  if (gc->cheatCounter == 0 && hooks.awardMedals) hooks.awardMedals(gc, planetStart, complete);
  if (complete) {
    // No further waveStart follows to clear these, and the totals have already taken them in.
    gc->waveStats.reset();
    if (gc->cheatCounter == 0) grantUnlockables();
    if (hooks.recordGameEnd) hooks.recordGameEnd(gc, true);
    next(GAME_WON, 0.001);
    return;
  }
  // No checkpoint is saved on the way out of the prologue, where planet is 1 and wave 0.
  if (!(planetStart && gc->planet == 1) && hooks.saveCheckpoints) hooks.saveCheckpoints(gc, planetStart);
  next(planetStart ? PLANET_TIPS : WAVE_START, 0.001);
}

void GameFlow::planetCleared() {
  sound("soundMinorWin");
  // Planet 1 here means that the prologue has just ended.
  if (gc->planet == 1) {
    line(2, TextId::WAVEOUTSTANDING, std::string(), 3.0f);
    gc->say(0, qov->language->get(TextId::BUBBLESTAYOUT), 4.0);
  } else {
    line(2, TextId::WAVESYSTEMCLEAR, std::string(), 3.0f);
    line(3, TextId::WAVESYSTEMCLEARB, std::string(), 3.0f);
  }
  next(BOOKKEEPING, 3.0);
}

void GameFlow::planetTips() {
  // Leaving the prologue is no jump: this branch returns before the fast scroll and the engine
  // sound.
  if (gc->planet == 1) {
    showTip(TextId::TIPAUTOFIRE1, std::string(), TextId::TIPAUTOFIRE2, std::string(), 5.0);
    next(FADE_BEFORE_CUTSCENE, 5.0);
    return;
  }
  for (const PlanetTip& tip : TIPS_BEFORE_JUMP) {
    if (tip.planet != gc->planet) continue;
    // The missile tip has to be formatted with the player's key, so it goes in as text with id 0.
    if (tip.second == TextId::TIPMISSILES2)
      showTip(tip.first, std::string(), 0,
              stringFormat(qov->language->get(tip.second), keyName(HstRecord::KEY_MISSILE).c_str()), 5.0);
    else
      showTip(tip.first, std::string(), tip.second, std::string(), 5.0);
  }
  gc->background->setScroll(0.0f, 3000.0f, 0.0f, true);
  sound("hyperspaceEngine");
  next(FADE_BEFORE_CUTSCENE, 7.0);
}

void GameFlow::fadeOut() {
  {
    // The inner block ends the ClientScope before next() is called, so the state change is not
    // made under it.
    ClientScope scope;
    if (!scope.isServer && GameController::hooks.setFadeTarget) GameController::hooks.setFadeTarget(1.0f);
  }
  next(gc->state == FADE_BEFORE_CUTSCENE ? PLANET_CUTSCENE : END, 2.0);
}

void GameFlow::gameOver() {
  if (GameController::hooks.recordGameEnd) GameController::hooks.recordGameEnd(gc, false);
  gc->stopMusic(2.0f);
  next(GAME_OVER_BANNER, 3.0);
}

void GameFlow::gameOverBanner() {
  line(2, TextId::GAMEOVER, std::string(), 7.0f);
  sound("soundGameOver");
  // The hint lasts 5 seconds and the banner 7, both within the 10 seconds before the fade.
  gameOverHint();
  next(FADE_AFTER_GAME_OVER, 10.0);
}

void GameFlow::gameOverHint() {
  auto tip = [this](int a, int b) { showTip(a, std::string(), b, std::string(), 5.0); };
  if (gc->totalWave == 10) {
    tip(TextId::TIPUCO1, TextId::TIPUCO2);
  } else if (gc->totalWave == 20) {
    // The boss of planet 5 must be tested before the planet itself, or its players would get a
    // comet tip.
    tip(TextId::TIPHEN1, TextId::TIPHEN2);
  } else if (gc->planet == 5 && gc->isLastWave()) {
    tip(TextId::TIPMYSTERY1, TextId::TIPMYSTERY2);
  } else if (gc->planet == 5) {
    static constexpr int COMET_TIPS[3][2] = {{TextId::TIPCOMETSA1, TextId::TIPCOMETSA2},
                                             {TextId::TIPCOMETSB, 0},
                                             {TextId::TIPCOMETSC1, TextId::TIPCOMETSC2}};
    // The argument is the number of rows in the table and has to change with it, as the result is
    // used directly as an index.
    const uint32_t pick = randomI(3);
    tip(COMET_TIPS[pick][0], COMET_TIPS[pick][1]);
  } else if (gc->totalWave == LAST_WAVE_NUMBER) {
    static constexpr int ZIDI_TIPS[2][2] = {{TextId::TIPZIDIA1, TextId::TIPZIDIA2},
                                            {TextId::TIPZIDIB1, TextId::TIPZIDIB2}};
    const uint32_t pick = randomI(2);
    tip(ZIDI_TIPS[pick][0], ZIDI_TIPS[pick][1]);
  }
}

void GameFlow::gameWon() {
  sound("soundMinorWin");
  line(2, TextId::WAVEEXCELLENT, std::string(), 6.0f);
  next(VICTORY_CUTSCENE, 10.0);
}

void GameFlow::victoryCutscene() {
  overlayStack(14);
  next(END, 0.001);
}

void GameFlow::finish() {
  // The flow ends here: no further state is scheduled, and the quit reason on the role is the only
  // result.
  if (NetRole* role = QovNetwork::getActiveRole()) role->quitReason = NetRole::QUIT_GAME_OVER;
}
