#pragma once
// Base of every object of play that the players can shoot: hit points and the damage rule, the
// replicated hit, death and attack events, points and kill statistics on death, eleven loot
// slots, a timed shot scheduler, a holder for carried objects (released when the enemy dies)
// and the MotionController that moves it. Created on the serving side and replicated; every
// peer runs its events.
//
// Replicated form (netReplicate): GameObject's, then the attachment holder and the motion
// controller as object references, then health (varint).
#include <climits>
#include <cstdint>
#include <string>

#include "enemies/PointerLink.h"
#include "game/GameObject.h"

class GameController;
class MotionController;
class PlayerInfo;

// base + perPlanet * max(planet - 1, 0) for the current game's planet index.
int32_t planetScaled(int32_t base, int32_t perPlanet);

class Enemy : public GameObject {
  QOV_DECLARE_CLASS(Enemy)
public:
  static constexpr int LOOT_SLOTS = 11;
  static constexpr uint32_t DEBUG_ENEMIES = 0x100;
  // What a loot slot spawns.
  enum LootKind { LOOT_POWERUP = 0, LOOT_GIFT = 1, LOOT_FOOD = 2, LOOT_COIN = 3, LOOT_NONE = 4 };

  Enemy();
  // Destroys the attachment holder, then the motion controller.
  ~Enemy() override;

  // Authority: die-when-done removal and the shot scheduler; then QovBase's tick.
  void tick(double time, double dt) override;
  // GameObject's render, then the debug overlay (path and health).
  void render() override;
  void netReplicate(Packet& packet) override;
  // Enters the circles into the game's enemy circle list.
  void netPostReplicate() override;
  // Nulls the controller or holder pointer when its object is deleted.
  bool onEvent(ObjectEvent* event) override;
  int32_t takeDamage(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y, float z,
                     CollisionCircle* hit) override;

  virtual void local_onHit(float x, float y, float z, bool killed);
  // Authority: leader report, dead mark, release; every peer: points, kill, statistics.
  virtual void local_onDeath(QovBase* killer);
  virtual void local_attack(float x, float y, float z, int32_t value);
  // Authority: hands the carried objects (or the rolled loot) to the pickup layer.
  virtual void releaseAttachments();

  // Replicated calls (flags 3). Subclasses set up through their own construct calls.
  void construct();
  void setHealth(int32_t value);
  void onHit(float x, float y, float z, bool killed);
  void die(QovBase* killer);
  void attack(float x, float y, float z, int32_t value);
  void attach(QovBase* object);

  void local_construct();
  void local_setHealth(int32_t value);
  void local_attach(QovBase* object);

  // Slots outside 0..10 are refused with a WARNING line.
  void setLoot(int slot, float chance, int32_t count);
  // Authority: rolls the loot slots into the attachment holder.
  void dropLoot();

  // The damage rule before truncation: circle factor, kind masks, difficulty, player count.
  float scaleDamage(float amount, uint32_t kindMask, int difficulty, int players) const;
  // (rand() & 0xFFFF) / 32768 from the engine's local 15-bit generator.
  static float localRandom();
  // Waves flown / 120 clamped to [0, 1]; 0 without a game.
  static float campaignProgress();
  static bool debugEnemies();
  // Client side only (never the serving side nor the extra local client): looks the sound up
  // and plays it at the point with a frequency factor from 1 + lo to 1 + hi.
  static void playSoundNamedAt(const char* name, float x, float y, float z, float lo, float hi);
  // The current game's effect layer on a client, null on the serving side.
  static QovBase* clientLayer(QovBase* GameController::*layer);

  MotionController* motionController = nullptr;
  bool bCountsAsSpawned = true;
  int32_t health = 0;
  double shotIntervalMin = 0.0;
  double shotIntervalMax = 0.0;
  double firstShotDelay = 0.0;
  int32_t burstLength = 1;
  double burstGap = 0.0;
  float lootChance[LOOT_SLOTS] = {};
  int32_t lootCount[LOOT_SLOTS] = {};
  double nextShotTime = 0.0;
  int32_t shotsInBurst = 0;
  QovBase* attachmentHolder = nullptr;
  PointerLink<MotionController> controllerLink{this, motionController};
  PointerLink<QovBase> holderLink{this, attachmentHolder};

  // Creates one collectible of the loot roll at the point, registered and replicated, in the
  // attachment holder; kind: 0 power-up, 1 gift, 2 food, 3 coin. Replaceable for tests.
  static void (*spawnCollectible)(Enemy* enemy, int kind, int32_t type, const Vec3& at);
  static void spawnCollectibleDefault(Enemy* enemy, int kind, int32_t type, const Vec3& at);

  // Whether the current profile's unlockable of that index is active (1 damage indicator,
  // 4 fork weapon); the profile code fills it, unset reads as inactive.
  static bool (*unlockableActive)(int index);
  static bool isUnlockableActive(int index) { return unlockableActive && unlockableActive(index); }

private:
  void runShotScheduler(double time);
  double randomShotInterval() const;
  void showDamageLabel(int32_t dealt, float x, float y, float z);
  void awardKill(QovBase* killer);

  // The debug overlay's health text, formatted again only when the health changes.
  int32_t shownHealth = INT32_MIN;
  std::string healthText;
};
