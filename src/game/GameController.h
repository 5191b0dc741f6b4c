#pragma once
// The controller of one running game, a Context that the root object creates on the server and
// that every client receives. It owns the scene: the starfield backdrop, the scene context with
// its eight object layers, and the HUD. It keeps the progress counters, the two collision
// circle lists, the statistics of the current wave, planet and game, the music and the cheat
// counter. Per frame (server side) it detects a cleared wave and the loss of every player,
// serves the cheat keys and counts play time; every peer prunes the circle lists.
//
// Its timed state is the game flow. The flow's state machine, the HUD and the debug view are
// built elsewhere and plug in through `hooks`.
//
// Replicated form (netReplicate): QovBase part, StateBase part, the eleven object references
// background .. layerEffects, totalWave, planet, wave, difficulty (varints), waveProgress and
// planetProgress (4 raw bytes each), music (varint), cheatCounter, waveStats' enemyHealthTotal
// and damageDealtTotal (varints).
// Save-game part (serializeSavegame): totalWave, planet, wave, difficulty (varints),
// waveProgress, planetProgress (4 raw bytes each), cheatCounter; mode 0 adds the planetStats and
// gameStats records field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Context.h"
#include "engine/Vec3.h"
#include "frontend/CareerStats.h"

class ContextBlender;
class ContextGameBackground;
class PlayerInfo;
class SoundStream;
class TextLayer;

class GameController : public Context {
  QOV_DECLARE_CLASS(GameController)
public:
  enum { PLANETS = 13, MUSIC_COUNT = 8 };
  enum { SAVE_WAVE_PROGRESS = 0, SAVE_PLANET_CHECKPOINT = 1 };
  // Key codes read here.
  enum { KEY_F1 = 59, KEY_F5 = 63, KEY_F6 = 64, KEY_F7 = 65, KEY_F8 = 66 };

  // Where later parts of the game plug into the controller. Each is optional.
  struct Hooks {
    // Replaces the game flow's entry action of the current state (tools and tests).
    void (*onStateChange)(GameController* gc) = nullptr;
    // Shows overlay stack n as the root's overlay (GameFlow::createOverlayStack); unset: the
    // flow shows no cut-scenes.
    void (*showOverlayStack)(GameController* gc, int stack) = nullptr;
    // Client side: the target of the front end's full-screen fade overlay.
    void (*setFadeTarget)(float target) = nullptr;
    // The end-of-game record (completed or not).
    void (*recordGameEnd)(GameController* gc, bool bCompleted) = nullptr;
    // The checkpoint step after a wave (server side, solo games): a wave checkpoint, and a
    // planet checkpoint as well when a planet starts.
    void (*saveCheckpoints)(GameController* gc, bool bPlanetStart) = nullptr;
    // The career medals judged after a wave.
    void (*awardMedals)(GameController* gc, bool bPlanetStart, bool bComplete) = nullptr;
    // A new HUD context, created and registered in local_construct after the scene.
    Context* (*createHud)() = nullptr;
    // The HUD's message line for messenger 1, 2, 3, 8 or 9.
    TextLayer* (*messageLine)(Context* hud, int messenger) = nullptr;
    // The debug view drawn over the scene while debug level bit 0x100 is set.
    void (*renderDebugView)(GameController* gc) = nullptr;
  };
  static Hooks hooks;

  GameController();
  ~GameController() override;

  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void tickContents(double time, double dt) override;
  void renderContents() override;
  // Replicates the new state value, then sends the state-change call.
  void onStateChanged() override;
  virtual void serializeSavegame(int mode, Packet* packet);
  virtual void local_onStateChange();

  // The controller of the active role's game, or null.
  static GameController* current();
  // Every live player record of the active role's game, in list order.
  static std::vector<PlayerInfo*> playerRecords();

  void local_construct();
  // Adds n to a statistics counter: into waveStats, or between waves (after the roll-up of one
  // wave, before the next one starts and resets waveStats) straight into planetStats and
  // gameStats, so that a coin caught during the tips reaches the career as it reaches the score.
  void countStat(int32_t CareerStats::* counter, int32_t n);
  bool isBetweenWaves() const;
  bool isLastWave() const;
  bool isSecondToLastWave() const;
  bool areTipsEnabled() const;
  // Whether the HUD shows the wave's progress: a wave in play with enemy health, on the boss
  // wave or with the progress indicator unlocked.
  bool isWaveProgressShown() const;
  // Null for 0; "musicGame1" .. "musicTheme" for 1..7; fatal otherwise.
  static SoundStream* musicEnum2SoundStream(int music);
  void local_setMusic(int music);
  void local_stopMusic(float seconds);
  void local_shakeScreen(float strength, float duration);
  void local_damageAllTargets(QovBase* source, int32_t amount, uint32_t kindMask, const Vec3& position);
  void say(int kind, const std::string& text, double seconds);
  void local_setMessage(int messenger, int textId, const std::string& text, float seconds);
  void local_setPlayerMessage(uint32_t hostUID, int messenger, int textId, const std::string& text,
                              float seconds);
  void local_showZoneBanner(const Vec3& position, float width, bool bSafe);

  // Replicated calls.
  void construct();
  void sendStateChange();
  void setMusic(int music);
  void stopMusic(float seconds);
  void shakeScreen(float strength, float duration);
  void damageAllTargets(QovBase* source, int32_t amount, uint32_t kindMask, const Vec3& position);
  void showZoneBanner(const Vec3& position, float width, bool bSafe);
  void setMessage(int messenger, int textId, const std::string& text, float seconds);
  void sendPlayerMessage(uint32_t hostUID, int messenger, int textId, const std::string& text,
                         float seconds);

  // The eight layer members in drawing order, from layerCollectibles to layerEffects.
  static constexpr int LAYER_COUNT = 8;
  static QovBase* GameController::* const drawingOrder[LAYER_COUNT];

  ContextGameBackground* background = nullptr;
  ContextBlender* scene = nullptr;
  Context* hud = nullptr;
  // Member order (the replication order); drawingOrder gives the order of the scene's children.
  QovBase* layerEnemyShots = nullptr;
  QovBase* layerCollectibles = nullptr;
  QovBase* layerLowEffects = nullptr;
  QovBase* layerEnemies = nullptr;
  QovBase* layerPlayerShots = nullptr;
  QovBase* layerBeams = nullptr;
  QovBase* layerShips = nullptr;
  QovBase* layerEffects = nullptr;
  QovBase enemyCircles;
  QovBase playerCircles;
  CareerStats waveStats;
  CareerStats planetStats;
  CareerStats gameStats;
  int32_t totalWave = 0;
  int32_t planet = 0;
  int32_t wave = 0;
  int32_t difficulty = 0;
  float waveProgress = 0.0f;
  float planetProgress = 0.0f;
  int32_t music = 0;
  int32_t cheatCounter = 0;
  int32_t wavesPerPlanet[PLANETS] = {1, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

private:
  void debugZoom();
  void serverTick(double dt);
  void serveCheatKeys();
  void spawnCheatPowerup();
  void spawnCheatGift();
  void checkOutOfLives();
  static void pruneCircleList(QovBase* list);
};
