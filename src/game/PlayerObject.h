#pragma once
// A player's ship: a GameObject owned by the player's PlayerInfo, kept in the controller's
// layerShips. On the server it moves by the player's motion inside the playfield, collides
// with enemies, overheats and cools, and runs its life cycle; on every client it shows the
// ship (lag-compensated for the local player, smoothed for remote ones) with banking,
// exhaust flames and a speech bubble. Its weapon and missile launcher fire through it.
//
// States: 1 waiting, 2 flying in, 3 in play, 4 destroyed, 5 out of lives (network games).
// Replicated form (netReplicate): GameObject part, StateBase part, attachments, weapon and
// missileLauncher (object references), basePosition x, y, heat, coolingRate (16-bit floats),
// bOverheated (packed bool).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/InterpolatedVector.h"
#include "engine/Vec3.h"
#include "game/GameObject.h"

class ExhaustSpaceship;
class MissileLauncher;
class Packet;
class PlayerInfo;
class SpeechBubble;
class Weapon;

class PlayerObject : public GameObject {
  QOV_DECLARE_CLASS(PlayerObject)
public:
  enum State { WAITING = 1, FLYING_IN = 2, IN_PLAY = 3, DESTROYED = 4, OUT_OF_LIVES = 5 };
  static constexpr float CIRCLE_RADIUS = 18.0f;
  static constexpr float BANK_RATE = 4.0f;
  static constexpr int32_t COLLISION_DAMAGE = 5000;
  static constexpr double SHIELD_SECONDS = 3.0;
  static constexpr uint32_t OVERHEAT_COLOR = 0xFFFF8000;

  PlayerObject();
  ~PlayerObject() override;

  void tick(double time, double dt) override;
  void render() override;
  void netReplicate(Packet& p) override;
  void netPostReplicate() override;
  int32_t takeDamage(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y, float z,
                     CollisionCircle* hit) override;
  void local_onStateChange() override;
  void local_onCollision(CollisionCircle* mine, CollisionCircle* other) override;
  virtual void serializeSavegame(int kind, Packet* p);
  virtual void local_say(int32_t textId, const std::string& text, double seconds);
  virtual void local_setNetPosition(float x, float y, float z, bool bSnap);

  // Replicated calls.
  void construct(PlayerInfo* owner);                           // flags 3
  void setWeapon(int32_t type, int32_t firepower);             // flags 3
  void setHeat(float value);                                   // flags 3
  void setOverheated(bool b);                                  // flags 3
  void applyRecoil(float strength, float rate);                // flags 3
  void setPosition(float x, float y);                          // flags 3
  void setNetPosition(const Vec3& p, bool bSnap);              // flags 2
  void say(int32_t textId, const std::string& text, double seconds);  // flags 2

  void local_construct(PlayerInfo* owner);
  void local_setWeapon(int32_t type, int32_t firepower);
  void local_setOverheated(bool b);
  void local_applyRecoil(float strength, float rate);

  bool canFire(bool bIgnoreOverheat) const;
  bool hasShield();
  void clampToBounds();
  void colorizeExhausts();
  PlayerInfo* getOwnerInfo();
  // The firepower a ship keeps after a death: max(f - 5, f / 2).
  static int32_t firepowerAfterDeath(int32_t firepower);
  // A remote ship's smoothing speed: one move per network step of the active role (1 / its
  // step period), so a new position is reached as the next one arrives.
  static float smoothingSpeed();
  static constexpr double DEFAULT_STEP_PERIOD = 0.05;

  // Client side: builds the flame and the speech bubble once their frames and font are loaded
  // (a serving role never draws them); whether both exist.
  bool ensureClientVisuals();
  // A drifting label in the controller's effects layer (client side; needs the font loaded).
  static void showFloatingLabel(const Vec3& at, const std::string& text, uint32_t color, double seconds);

  float heat = 1.0f;
  float coolingRate = 0.35f;
  bool bOverheated = false;
  Weapon* weapon = nullptr;
  float bounds[4];  // xMin, yMax, xMax, yMin
  Renderable sprite;
  MissileLauncher* missileLauncher = nullptr;
  QovBase* attachments = nullptr;
  Renderable sideExhaustLeft;
  Renderable sideExhaustRight;
  Renderable predictorSprite;
  float bank = 0.0f;
  int bankFrameCount = 1;
  Vec3 basePosition;
  InterpolatedVector netPosition;
  float recoilRate = 0.0f;
  float recoilTime = 0.0f;
  float recoilStrength = 0.0f;
  // Client side only (ensureClientVisuals): main flame, rotated by pi/2 about z, and the speech
  // bubble.
  std::unique_ptr<ExhaustSpaceship> exhaust;
  std::unique_ptr<SpeechBubble> speechBubble;

private:
  // Keep the owned parts' pointers in step with their links (cleared when a part dies first).
  void adoptParts(QovBase* newAttachments, Weapon* newWeapon, MissileLauncher* newLauncher);
  void refreshParts();

  ObjectLink attachmentsLink{this};
  ObjectLink weaponLink{this};
  ObjectLink launcherLink{this};

  void tickServer(double dt);
  void tickClient(double time, double dt);
  void placeWithRecoil();
  void updateBank(double dt);
  void placeExhausts();
  void explode();
  void renderAttachments(bool bDrawFirst);
  // A Ring in attachments that shields the ship for SHIELD_SECONDS.
  void attachShieldRing(PlayerInfo* pi);
  void setAllCirclesEnabled(bool b);
};
