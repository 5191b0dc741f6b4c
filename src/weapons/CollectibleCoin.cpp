/*
 * Spawns, bounces, animates and pays out coins, building on the helpers of Collectible. spawn and
 * setMotion each send a call object whose execute runs the matching local_ method on the target.
 * The type travels as a number, and netPostReplicate turns it into points, colour and scale from
 * TYPES. Between bounces each peer moves the coin by itself under the same acceleration, and a
 * motion call puts them back in step after a bounce.
 */
#include "weapons/CollectibleCoin.h"

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(CollectibleCoin, Collectible);

const CollectibleCoin::TypeInfo CollectibleCoin::TYPES[3] = {
    {100, 0xFFCE6504, 0.6f},
    {1000, 0xFFC0C0C0, 0.8f},
    {10000, 0xFFFAD156, 0.0f},
};

class CoinSpawnCall : public TypePointCall {
  QOV_DECLARE_CLASS(CoinSpawnCall)
public:
  using TypePointCall::TypePointCall;
  RuntimeClass* targetClass() override { return &CollectibleCoin::classRecord; }
  // Must match the size of TYPES, as must the count in netReplicate and the range check in
  // netPostReplicate.
  int32_t typeLimit() override { return 3; }
  void execute() override { static_cast<CollectibleCoin*>(target)->local_spawn(type, point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(CoinSpawnCall, TypePointCall);

class CoinSetMotionCall : public MotionCall {
  QOV_DECLARE_CLASS(CoinSetMotionCall)
public:
  using MotionCall::MotionCall;
  RuntimeClass* targetClass() override { return &CollectibleCoin::classRecord; }
  void execute() override { static_cast<CollectibleCoin*>(target)->local_setMotion(position, velocity); }
};
QOV_IMPLEMENT_HASHED_CLASS(CoinSetMotionCall, MotionCall);

CollectibleCoin::CollectibleCoin() {
  frames = static_cast<Texture*>(qov->resourceManager->find("coin"));
  // A random starting phase keeps coins that appear together from turning in step: 8192 / 32768
  // starts a quarter of the way through the cycle.
  animTime = static_cast<float>(crtRand() & 0xFFFF) / 32768.0f;
  if (!frames->frames.empty()) setSkin(frames->frames[0]);
}

CollectibleCoin::~CollectibleCoin() = default;

void CollectibleCoin::spawn(int32_t t, float x, float y, float z) { CoinSpawnCall(this, t, Vec3(x, y, z)).call(); }

void CollectibleCoin::local_spawn(int32_t t, float x, float y, float z) {
  type = t;
  // velocity is filled in by reference; the type's points and colour are not applied here but in
  // netPostReplicate.
  burst(velocity, x, y, z);
  PlayField::count(&CareerStats::coinsSpawned, 1);
}

void CollectibleCoin::setMotion(const Vec3& p, const Vec3& v) { CoinSetMotionCall(this, p, v).call(); }

void CollectibleCoin::local_setMotion(const Vec3& p, const Vec3& v) {
  applyMotion(velocity, p, v);
}

void CollectibleCoin::tick(double time, double dt) {
  // The pick-up test comes first, at the position before this frame's move. It does nothing on a
  // client, but the move and the animation below still run there.
  Collectible::tick(time, dt);
  if (moveBouncing(velocity, acceleration, static_cast<float>(dt))) setMotion(position, velocity);
  animateFrames(animTime, frames, dt);
}

void CollectibleCoin::netReplicate(Packet& packet) {
  replicateTyped(packet, type, velocity, 3);
}

void CollectibleCoin::netPostReplicate() {
  // type starts at 3, outside the table, so a spawn or a packet must have set it before this runs.
  // The check guards the index into TYPES.
  if (type < 0 || type > 2) QOV_ERROR("Unknown type.");
  const TypeInfo& info = TYPES[type];
  points = info.points;
  color = info.color;
  // A table scale of 0 means no change, so the 10,000 point coin keeps the scale it has.
  if (info.scale > 0.0f) setScale(info.scale);
}

void CollectibleCoin::local_onCollect(CollisionCircle* circle) {
  Collectible::local_onCollect(circle);
  playSoundAt(static_cast<Sound*>(qov->resourceManager->find("coinSound")), position.x, position.y, position.z,
              0.0f, 0.3f);
  PlayField::count(&CareerStats::coinsCollected, 1);
}
