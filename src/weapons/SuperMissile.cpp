/*
 * Flies a missile to the centre of the play area and sets off a blast there. construct() and
 * detonate() go out as replicated calls whose execute() runs the matching local_ method, so the
 * real state changes sit in those. A tick moves the missile, then tests the distance on the
 * authority, then updates frame and exhaust on the visual side. The exhaust is a plain member, so
 * tick() and render() drive it by hand.
 */
#include "weapons/SuperMissile.h"

#include <cmath>

#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/SuperMine.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(SuperMissile, GameObject);

namespace {
// Detonation once closer than 64 units to the centre.
constexpr float DETONATION_RANGE_SQ = 4096.0f;
constexpr float ANIMATION_RATE = 3.0f;
}  // namespace

class SuperMissileConstructCall : public OwnerPointCall {
  QOV_DECLARE_CLASS(SuperMissileConstructCall)
public:
  using OwnerPointCall::OwnerPointCall;
  RuntimeClass* targetClass() override { return &SuperMissile::classRecord; }
  void execute() override { static_cast<SuperMissile*>(target)->local_construct(owner, point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(SuperMissileConstructCall, OwnerPointCall);

class SuperMissileDetonateCall : public WeaponsCall {
  QOV_DECLARE_CLASS(SuperMissileDetonateCall)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &SuperMissile::classRecord; }
  void execute() override { static_cast<SuperMissile*>(target)->local_detonate(); }
};
QOV_IMPLEMENT_HASHED_CLASS(SuperMissileDetonateCall, WeaponsCall);

SuperMissile::SuperMissile() {
  animation = static_cast<Texture*>(qov->resourceManager->find("superMissile"));
  if (!animation->frames.empty()) setSkin(animation->frames[0]);
  exhaust.width = 16.0f;
  exhaust.speed = 0.0f;
}

SuperMissile::~SuperMissile() = default;

void SuperMissile::construct(QovBase* ownerObject, float x, float y, float z) {
  SuperMissileConstructCall(this, ownerObject, Vec3(x, y, z)).call();
}

void SuperMissile::local_construct(QovBase* ownerObject, float x, float y, float z) {
  GameObject::setOwner(ownerObject);
  setPosition(x, y, z);
  // Aims at the origin: from (0, -300) this is atan2(300, 0), a quarter turn, so the missile flies
  // along +y. tick() does not correct the course later.
  float angle = std::atan2(0.0f - y, 0.0f - x);
  setHeading(angle);
  rotation.z = angle;
  updateVisual();
  exhaust.origin = Vec3(x, y, z);
  exhaust.restart();
  PlayField::count(&CareerStats::missilesUsed, 1);
}

void SuperMissile::tick(double time, double dt) {
  float d = static_cast<float>(dt);
  // Speed grows before the move, so the step already uses the new value: from 25, a tick of 0.1 s
  // gives 40 and a step of 4 units.
  speed += acceleration * d;
  setPosition(position.x + headingDir.x * speed * d, position.y + headingDir.y * speed * d,
              position.z + headingDir.z * speed * d);
  {
    ServerScope scope;
    // Tested after the move and on squares, which saves a root: 60 units away gives 3600 and
    // detonates, exactly 64 does not yet.
    if (!scope.isClient &&
        position.x * position.x + position.y * position.y + position.z * position.z < DETONATION_RANGE_SQ) {
      detonate();
      bDead = 1;
    }
  }
  {
    ClientScope scope;
    if (!scope.isServer && !animation->frames.empty()) {
      animTime = std::fmod(animTime + ANIMATION_RATE * d, 1.0f);
      // animTime stays below 1, which keeps the index inside the list: 0.5 with 9 frames gives
      // frame 4.
      int frame = static_cast<int>(animTime * static_cast<float>(animation->frames.size() - 1));
      setSkin(animation->frames[frame]);
    }
    if (!scope.isServer) {
      Vec3 tail(-13.0f, 0.0f, 0.0f);
      local2world(exhaust.origin, tail);
      exhaust.speed = speed;
      // Half a turn from the flight direction, so the exhaust points backwards.
      exhaust.heading = heading + 3.1415927f;
      exhaust.tick(time, dt);
    }
  }
  QovBase::tick(time, dt);
}

void SuperMissile::render() {
  {
    ClientScope scope;
    if (!scope.isServer) exhaust.render();
  }
  GameObject::render();
}

void SuperMissile::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doFloat(speed);
}

void SuperMissile::detonate() { SuperMissileDetonateCall(this).call(); }

void SuperMissile::local_detonate() { SuperMine::blast(this, 0xffff8000, true); }
