/*
 * Drops an atom that adds one firepower level to the ship that collects it. spawn goes out as a
 * PowerupSpawnCall, whose execute runs local_spawn to set the place and speed and count the drop.
 * tick sinks and animates the atom and keeps the glow on it, while local_onCollect raises the
 * level, gives the bonuses and counts the pick-up.
 */
#include "weapons/CollectiblePowerup.h"

#include "audio/Sound.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(CollectiblePowerup, Collectible);

namespace {
constexpr int COLLECTIBLE_POWERUP_BONUS_MAX_POWER = 3;
constexpr int BONUS_FIREPOWER = 5;
constexpr int32_t COLLECTIBLE_POWERUP_MAX_POWER_LEVEL = 20;
}  // namespace

class PowerupSpawnCall : public PointArgCall {
  QOV_DECLARE_CLASS(PowerupSpawnCall)
public:
  using PointArgCall::PointArgCall;
  RuntimeClass* targetClass() override { return &CollectiblePowerup::classRecord; }
  // The cast relies on the target being of the class that targetClass names.
  void execute() override { static_cast<CollectiblePowerup*>(target)->local_spawn(point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(PowerupSpawnCall, PointArgCall);

CollectiblePowerup::CollectiblePowerup() {
  frames = static_cast<Texture*>(qov->resourceManager->find("atom"));
  // Starts the animation at a random phase, so atoms spawned together need not show the same
  // frame.
  animTime = static_cast<float>(crtRand() & 0xFFFF) / 32768.0f;
  glow.setSkin(static_cast<Skin*>(qov->resourceManager->find("circleBlur:1")));
  if (!frames->frames.empty()) setSkin(frames->frames[0]);
}

CollectiblePowerup::~CollectiblePowerup() = default;

void CollectiblePowerup::spawn(float x, float y, float z) { PowerupSpawnCall(this, Vec3(x, y, z)).call(); }

void CollectiblePowerup::local_spawn(float x, float y, float z) {
  setPosition(x, y, z);
  // A draw of 10 gives a y velocity of -60. As the draw comes from the active role, one must exist
  // by now.
  velocity = Vec3(0.0f, -(QovNetwork::getActiveRole()->netRandom.getF(50.0f) + 50.0f), 0.0f);
  PlayField::count(&CareerStats::powerupsSpawned, 1);
}

void CollectiblePowerup::tick(double time, double dt) {
  Collectible::tick(time, dt);
  moveSinking(velocity, static_cast<float>(dt));
  if (animateFrames(animTime, frames, dt) < 0) return;
  // Comes after moveSinking so that the glow takes this tick's position. A negative frame result
  // skips the glow update as well.
  if (PlayerInfo* player = recipient.getAs<PlayerInfo>()) {
    glow.color = PlayerInfo::playerID2color(player->playerID);
    glow.setPosition(position.x, position.y, position.z);
  }
}

void CollectiblePowerup::render() {
  // Drawn first so that the atom lies over the glow.
  if (recipient.get()) glow.render();
  Collectible::render();
}

void CollectiblePowerup::netReplicate(Packet& packet) {
  Collectible::netReplicate(packet);
  packet.doVector2(velocity);
}

void CollectiblePowerup::local_onCollect(CollisionCircle* circle) {
  Collectible::local_onCollect(circle);
  PlayerInfo* player = static_cast<PlayerInfo*>(collectorOf(circle));
  PlayerObject* ship = player ? player->getShip() : nullptr;
  if (ship && ship->weapon) {
    // From firepower 4 the weapon is set to 5 and the player gets bonus 5 with value 5. From 19 it
    // is set to 20, and bonus 3 follows bonus 5.
    int32_t level = ship->weapon->firepower + 1;
    ship->setWeapon(ship->weapon->weaponType, level);
    player->giveBonus(BONUS_FIREPOWER, level);
    if (level == COLLECTIBLE_POWERUP_MAX_POWER_LEVEL) player->giveBonus(COLLECTIBLE_POWERUP_BONUS_MAX_POWER, 0);
    playSoundAt(static_cast<Sound*>(qov->resourceManager->find("powerupWeaponSound")), position.x, position.y,
                position.z, 0.0f, 0.0f);
  }
  // Outside the ship test, so a pick-up counts even when there is no weapon to raise.
  PlayField::count(&CareerStats::powerupsCollected, 1);
}
