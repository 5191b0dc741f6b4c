#pragma once
// The game flow: the entry action of each of the controller's eighteen timed states, from the
// opening cut-scene through the prologue, the planets' waves and bosses, checkpoints and tips,
// to game over or victory. It runs on every peer when the controller's state switches; each
// entry does its work once and schedules the next state with rpc_setStateDelayed.
#include <cstdint>
#include <string>

class EnemySpawner;
class GameController;
class PlayerInfo;
class TimedEmitter;

class GameFlow {
public:
  enum State {
    NEW_GAME = 1, PLANET_CUTSCENE, ARRIVAL, PLANET_TITLE, WAVE_START, WAVE_GREETING, WAVE_IN_PLAY,
    WAVE_CLEARED, BOOKKEEPING, PLANET_CLEARED, PLANET_TIPS, FADE_BEFORE_CUTSCENE, GAME_OVER,
    GAME_OVER_BANNER, GAME_WON, VICTORY_CUTSCENE, FADE_AFTER_GAME_OVER, END, STATE_COUNT
  };
  static constexpr int32_t LAST_WAVE_NUMBER = 120;
  static constexpr int32_t PLANET_DONE = 13;

  explicit GameFlow(GameController* controller) : gc(controller) {}

  // The entry action of the controller's current state.
  void enter(int state);

  // Music number of the planet's title (-1: no call); fatal outside 0..12.
  static int planetMusic(int planet);
  // Firepower the ship is raised to at the start of the wave.
  static int32_t catchUpFirepower(int planet, bool bLastWave);

  // A new replicated OverlayStack with the stack number as the root's overlay: what
  // GameController::hooks.showOverlayStack is set to once the overlay's teardown is safe.
  static void createOverlayStack(GameController* gc, int stack);

  // Tip pair on lines 8 and 9, in solo games with tips on.
  void showTip(int textId1, const std::string& text1, int textId2, const std::string& text2, double seconds);
  // Earns at most one flag per step of the completed game (server side, solo games).
  void grantUnlockables();

private:
  void newGame();
  void planetCutscene();
  void arrival();
  void planetTitle();
  void waveStart();
  void waveGreeting();
  void waveCleared();
  void bookkeeping();
  void planetCleared();
  void planetTips();
  void fadeOut();
  void gameOver();
  void gameOverBanner();
  void gameWon();
  void victoryCutscene();
  void finish();

  void next(int state, double delay);
  void line(int messenger, int textId, const std::string& text, float seconds);
  void sound(const char* name);
  void overlayStack(int stack);
  void catchUpWeapons();
  void spawnPowerupFor(PlayerInfo* player);
  void fillWave(EnemySpawner& spawner, TimedEmitter* emitter);
  void gameOverHint();
  std::string waveText() const;
  std::string keyName(int binding) const;

  GameController* gc;
};
