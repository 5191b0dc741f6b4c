/*
 * Spawns, spins and bounces food, then feeds the player who collects it. spawn and setMotion send
 * call objects that run the local_ methods, and the bouncing itself is left to Collectible.
 * netPostReplicate derives food value, points and sprite from the type, and local_onCollect later
 * relies on that value. Spin and angle are drawn separately by each peer and are not among the
 * fields netReplicate adds.
 */
#include "weapons/CollectibleFood.h"

#include <cmath>

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/PlayerInfo.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(CollectibleFood, Collectible);

// Each row is food value, then points, indexed by type. A new row also means raising the limit in
// FoodSpawnCall, the count in netReplicate and the check in netPostReplicate.
const CollectibleFood::TypeInfo CollectibleFood::TYPES[9] = {
    {1, 100}, {10, 1000}, {1, 200}, {1, 400}, {1, 800}, {2, 1600}, {3, 3200}, {4, 6400}, {5, 12800},
};

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr int RED_HERRING_UNLOCKABLE = 6;
constexpr int SUPER_SIZE_TYPE = 8;
constexpr int BONUS_SUPER_SIZE = 8;

float unitRandom() { return static_cast<float>(crtRand() & 0xFFFF) / 32768.0f; }

}  // namespace

class FoodSpawnCall : public TypePointCall {
  QOV_DECLARE_CLASS(FoodSpawnCall)
public:
  using TypePointCall::TypePointCall;
  RuntimeClass* targetClass() override { return &CollectibleFood::classRecord; }
  int32_t typeLimit() override { return 9; }
  void execute() override { static_cast<CollectibleFood*>(target)->local_spawn(type, point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(FoodSpawnCall, TypePointCall);

class FoodSetMotionCall : public MotionCall {
  QOV_DECLARE_CLASS(FoodSetMotionCall)
public:
  using MotionCall::MotionCall;
  RuntimeClass* targetClass() override { return &CollectibleFood::classRecord; }
  void execute() override { static_cast<CollectibleFood*>(target)->local_setMotion(position, velocity); }
};
QOV_IMPLEMENT_HASHED_CLASS(FoodSetMotionCall, MotionCall);

CollectibleFood::CollectibleFood() {
  // Spreads the draw over one turn per second either way: 0.75 gives 3 pi - 2 pi, so pi radians
  // per second, and 0.5 gives no spin.
  spinRate = unitRandom() * 2.0f * TWO_PI - TWO_PI;
  angle = unitRandom() * TWO_PI;
}

CollectibleFood::~CollectibleFood() = default;

void CollectibleFood::spawn(int32_t t, float x, float y, float z) { FoodSpawnCall(this, t, Vec3(x, y, z)).call(); }

void CollectibleFood::local_spawn(int32_t t, float x, float y, float z) {
  type = t;
  burst(velocity, x, y, z);
}

void CollectibleFood::setMotion(const Vec3& p, const Vec3& v) { FoodSetMotionCall(this, p, v).call(); }

void CollectibleFood::local_setMotion(const Vec3& p, const Vec3& v) {
  applyMotion(velocity, p, v);
}

void CollectibleFood::tick(double time, double dt) {
  Collectible::tick(time, dt);
  float d = static_cast<float>(dt);
  angle += spinRate * d;
  Vec3 rot(0.0f, 0.0f, angle);
  // The rotation goes in with the move so that both are applied in one transform. A true result
  // means the serving side bounced the food, and the new motion is sent to the peers.
  if (moveBouncing(velocity, acceleration, d, &rot)) setMotion(position, velocity);
}

void CollectibleFood::netReplicate(Packet& packet) {
  replicateTyped(packet, type, velocity, 9);
}

void CollectibleFood::netPostReplicate() {
  // Has to come before the two table reads below, which index with type unchecked.
  if (type < 0 || type > 8) QOV_ERROR("Unknown type.");
  foodValue = TYPES[type].foodValue;
  points = TYPES[type].points;
  // The unlockable swaps the sprite of type 0 only; food value and points stay those of the table.
  bool herring = type == 0 && PlayField::isUnlockableActive(RED_HERRING_UNLOCKABLE);
  std::string sprite = herring ? std::string("redherring:0") : stringFormat("food:%d", type);
  setSkin(static_cast<Skin*>(qov->resourceManager->find(sprite)));
  // Adds the food value rather than 1, so it must follow the table read above: one item of type 1
  // counts as 10.
  PlayField::count(&CareerStats::foodSpawned, foodValue);
}

// The base call pays the points and, on the serving side, marks the food dead; the food value and
// the bonus are given here.
void CollectibleFood::local_onCollect(CollisionCircle* circle) {
  Collectible::local_onCollect(circle);
  if (PlayerInfo* player = static_cast<PlayerInfo*>(collectorOf(circle))) {
    // The argument is the sum, not the increase: a player with 40 food who takes type 1 passes 50.
    player->addFood(player->food + foodValue);
    if (type == SUPER_SIZE_TYPE) player->giveBonus(BONUS_SUPER_SIZE, 0);
  }
  {
    ClientScope scope;
    if (!scope.isServer) {
      // Types 0 to 4 pick from eat1 to eat3 and the rest from eat4 and eat5: a draw of 7 gives 1 +
      // 7 % 3, eat2, or 4 + 7 % 2, eat5.
      std::string sound = type <= 4 ? stringFormat("eat%d", 1 + crtRand() % 3) : stringFormat("eat%d", 4 + crtRand() % 2);
      playSoundAt(static_cast<Sound*>(qov->resourceManager->find(sound)), circle->centre.x, circle->centre.y,
                  circle->centre.z, 0.0f, 0.1f);
    }
  }
  // Outside the client block, so the statistic is also passed on in the server role and when the
  // circle has no player.
  PlayField::count(&CareerStats::foodCollected, foodValue);
}
