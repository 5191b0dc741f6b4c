/*
 * Drops a weapon box and applies it to the ship of the player who collects it. spawn sends a
 * GiftSpawnCall, whose execute runs local_spawn to set the place, type and sinking speed.
 * netPostReplicate turns the type into colours, so the type has to be set before it runs. tick
 * moves box and bow together, and local_onCollect changes the weapon and counts the pick-up.
 */
#include "weapons/CollectibleGift.h"

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(CollectibleGift, Collectible);

// Indexed by type together with BOW_COLORS, so a further weapon type needs an entry at the same
// index in both.
const uint32_t CollectibleGift::BOX_COLORS[7] = {0xFFC00000, 0xFF00C000, 0xFFFF8000, 0xFF0040FF,
                                                 0xFF00C0C0, 0xFFC000C0, 0xFF808080};
const uint32_t CollectibleGift::BOW_COLORS[7] = {0xFFFF4000, 0xFF80FF00, 0xFFFFFF00, 0xFF0080FF,
                                                 0xFFC0FFFF, 0xFFFF80FF, 0xFF404040};

namespace {
constexpr int BONUS_MAX_POWER = 3;
constexpr int BONUS_WEAPON_SWITCH = 4;
constexpr int32_t MAX_POWER_LEVEL = 20;
}  // namespace

class GiftSpawnCall : public TypePointCall {
  QOV_DECLARE_CLASS(GiftSpawnCall)
public:
  using TypePointCall::TypePointCall;
  RuntimeClass* targetClass() override { return &CollectibleGift::classRecord; }
  int32_t typeLimit() override { return Weapon::TYPE_COUNT; }
  void execute() override { static_cast<CollectibleGift*>(target)->local_spawn(type, point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(GiftSpawnCall, TypePointCall);

CollectibleGift::CollectibleGift() {
  boxFrames = static_cast<Texture*>(qov->resourceManager->find("giftbox"));
  bowFrames = static_cast<Texture*>(qov->resourceManager->find("giftbow"));
  // The starting phase comes from crtRand and is not handed to replicateTyped, so peers need not
  // animate in step. A draw of 16384 gives 0.5.
  animTime = static_cast<float>(crtRand() & 0xFFFF) / 32768.0f;
  if (!boxFrames->frames.empty()) setSkin(boxFrames->frames[0]);
}

CollectibleGift::~CollectibleGift() = default;

void CollectibleGift::spawn(int32_t t, float x, float y, float z) { GiftSpawnCall(this, t, Vec3(x, y, z)).call(); }

void CollectibleGift::local_spawn(int32_t t, float x, float y, float z) {
  setPosition(x, y, z);
  type = t;
  // The speed is 50 plus a random part: a draw of 20 gives a y velocity of -70. An active role
  // must exist, since its generator supplies the draw.
  velocity = Vec3(0.0f, -(QovNetwork::getActiveRole()->netRandom.getF(50.0f) + 50.0f), 0.0f);
  PlayField::count(&CareerStats::powerupsSpawned, 1);
}

void CollectibleGift::tick(double time, double dt) {
  Collectible::tick(time, dt);
  moveSinking(velocity, static_cast<float>(dt));
  int frame = animateFrames(animTime, boxFrames, dt);
  if (frame < 0) return;
  // The bow may have fewer frames than the box; past its last one it keeps its skin but still
  // follows the box.
  if (frame < static_cast<int>(bowFrames->frames.size())) bow.setSkin(bowFrames->frames[frame]);
  bow.setPosition(position.x, position.y, position.z);
}

void CollectibleGift::render() {
  Collectible::render();
  bow.render();
}

void CollectibleGift::netReplicate(Packet& packet) {
  replicateTyped(packet, type, velocity, Weapon::TYPE_COUNT);
}

void CollectibleGift::netPostReplicate() {
  // The member starts at 7, outside both tables, so a gift that was never given a type stops here
  // instead of reading past them.
  if (type < 0 || type >= Weapon::TYPE_COUNT) QOV_ERROR("Unknown type.");
  color = BOX_COLORS[type];
  bow.color = BOW_COLORS[type];
}

void CollectibleGift::local_onCollect(CollisionCircle* circle) {
  Collectible::local_onCollect(circle);
  PlayerInfo* player = static_cast<PlayerInfo*>(collectorOf(circle));
  PlayerObject* ship = player ? player->getShip() : nullptr;
  if (ship && ship->weapon) {
    int32_t level = ship->weapon->firepower;
    // The increment runs only when the types match: firepower 7 becomes 8 for the same weapon and
    // stays 7 for another. The bonus falls on the step from 19 to 20 alone.
    if (type == ship->weapon->weaponType && ++level == MAX_POWER_LEVEL) player->giveBonus(BONUS_MAX_POWER, 0);
    ship->setWeapon(type, level);
    player->giveBonus(BONUS_WEAPON_SWITCH, type);
    playSoundAt(static_cast<Sound*>(qov->resourceManager->find("switchWeaponSound")), position.x, position.y,
                position.z, 0.0f, 0.0f);
  }
  PlayField::count(&CareerStats::powerupsCollected, 1);
}
