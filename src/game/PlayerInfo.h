#pragma once
// The replicated record of one player: identity, ship, score, lives, food, missiles, the
// extra-life schedule, ping and controls. On the owning client it reads keyboard and mouse and
// sends the controls on every network tick; on the server it holds them for the ship, the
// weapons and the pause logic. Turns game events into points, extra lives, missiles and the
// bonus notices.
#include <cstdint>
#include <string>

#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class Packet;
class PlayerObject;
class ProfileData;

class PlayerInfo : public QovBase {
  QOV_DECLARE_CLASS(PlayerInfo)
public:
  static constexpr int START_LIVES = 5;
  static constexpr int FOOD_PER_MISSILE = 50;
  static constexpr int MAX_MISSILES = 99;
  static constexpr int BONUS_KINDS = 12;
  static constexpr int NAME_BOUND = 32;
  static constexpr int CHAT_BOUND = 40;
  static constexpr int UNLOCKABLE_POINTS_INDICATOR = 2;
  static constexpr uint32_t POINTS_COLOR = 0xFF00FF00;

  // Key codes of one local player's controls (input codes 0..311).
  struct KeyBindings {
    int up, down, left, right, fire, missile;
  };
  // The controls settings the application keeps: key bindings of player 1 and player 2, the
  // swapped mouse buttons and the control sensitivity 0..4.
  struct ControlSettings {
    KeyBindings keys[2] = {{200, 208, 203, 205, 29, 57}, {17, 31, 30, 32, 42, 16}};
    bool bSwapMouseButtons = false;
    int sensitivity = 2;
  };
  static ControlSettings controlSettings;

  PlayerInfo();
  // Destroys the ship and deletes the motion history.
  ~PlayerInfo() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& p) override;
  virtual void serializeSavegame(int kind, Packet* p);

  // Replicated calls.
  void construct(uint32_t hostUID, int32_t playerID, const std::string& name);  // flags 3
  void sendControls(const Vec3& pointer, const Vec3& motionDelta, bool bFire, bool bMissile,
                    int32_t keyCode, uint8_t keyChar, bool bMotionUnchanged);  // flags 5
  void setPointer(const Vec3& pointer);
  void setPing(float ping);
  void setScore(int32_t score);
  void setLives(int32_t lives);
  void setLifeScore(int32_t next, int32_t step);
  void addScore(int32_t points);
  void giveBonus(int32_t kind, int32_t value);
  void addFood(int32_t newCount);
  void setMissiles(int32_t missiles);
  void sendChatMessage(const std::string& text);  // flags 5

  void local_construct(uint32_t hostUID, int32_t playerID, const std::string& name);
  void local_setControls(const Vec3& pointer, const Vec3& motionDelta, bool bFire, bool bMissile,
                         int32_t keyCode, uint8_t keyChar, bool bMotionUnchanged);
  void local_setLives(int32_t lives);
  void local_setMissiles(int32_t missiles);
  void local_addScore(int32_t points);
  // Gives the lives of every threshold the score has reached, each at least one point apart.
  void giveExtraLives();
  void local_addFood(int32_t newCount);
  void local_giveBonus(int32_t kind, int32_t value);
  void local_sendChatMessage(const std::string& text);

  bool isLocal();
  // The colour of player ID 0..PLAYER_COLORS - 1 (another ID is fatal).
  static uint32_t playerID2color(int playerID);
  static constexpr int PLAYER_COLORS = 4;
  // The IDs a received record may carry: those the colours cover.
  static bool isValidPlayerID(int32_t id) { return id >= 0 && id < PLAYER_COLORS; }
  // The extra-life step of a difficulty (0 to 2), and whether a stored score and extra-life
  // schedule are ones the game itself leaves behind: a difficulty's step, the next threshold a
  // multiple of it, above the score by at most one step.
  static int32_t lifeScoreStepOf(int32_t difficulty);
  static bool isLifeScheduleSound(int32_t score, int32_t next, int32_t step);
  // Extra lives one scoring can give; thresholds beyond are passed without a life.
  static constexpr int MAX_EXTRA_LIVES_AT_ONCE = 8;
  Vec3 getPendingMotion() const { return localMotion - laggedMotion; }
  void registerKill();
  void updateLaggedMotion(double dt);
  PlayerObject* getShip() const;
  // The application's current profile; null without an application or a named profile.
  static ProfileData* currentProfile();

  // The points a bonus grants (0 for none) and the notice's title text id and colour.
  static int32_t bonusPoints(int32_t kind, int32_t value, int planet);
  static int bonusTitleId(int32_t kind, int32_t value);
  static uint32_t bonusColor(int32_t kind);
  static const char* bonusSound(int32_t kind);

  // The HUD's bonus notice on this client (title, detail, colour); may stay unset.
  struct Hooks {
    void (*showNotice)(const std::string&, const std::string&, uint32_t) = nullptr;
    // The root context's mouse-pointer position in world coordinates.
    Vec3 (*pointerPosition)() = nullptr;
  };
  static Hooks hooks;

  uint32_t hostUID = 0;
  ObjectLink ship{this};
  std::string name;
  int32_t playerID = 0;
  int32_t score = 0;
  int32_t lives = START_LIVES;
  int32_t food = 0;
  int32_t missiles = 0;
  int32_t nextLifeScore = 0;
  int32_t lifeScoreStep = 0;
  float ping = 0.0f;
  bool bOutOfLives = false;
  bool bGivingExtraLives = false;
  // Server controls.
  Vec3 motion;
  bool bResetControls = false;
  bool bMotionUnchanged = false;
  bool bFire = false, bFirePressed = false, bFireReleased = false;
  bool bMissile = false, bMissilePressed = false, bMissileReleased = false;
  int32_t keyCode = 0;
  uint8_t keyChar = 0;
  // Lag compensation (owning client).
  Vec3 laggedMotion, prevLaggedMotion, laggedMotionDelta;
  float steerX = 0.0f, steerY = 0.0f;
  Vec3 pointer;
  int32_t lastControlsFrame = -1;
  bool bPrevFire = false, bPrevMissile = false;
  QovBase motionHistory;  // children: PlayerMotionSample, oldest first
  // Client input (owning client).
  Vec3 localMotion, lastSentMotion, keyVelocity;
  bool bFireHeld = false, bMissileHeld = false;
  int32_t keyHit = 0;
  uint8_t keyHitChar = 0;
  float maxKeySpeed = 512.0f;
  double lastKillTime = 0.0;
  int32_t killBurst = 0;

private:
  void tickServer();
  void tickClient(double dt);
  void readKeys(double dt);
  void sendControlsOnNetworkTick();
  void showPointsIndicator(int32_t points);
};
