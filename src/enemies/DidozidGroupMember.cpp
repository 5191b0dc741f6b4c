/*
 * Keeps a didozid moving after its group path ends: the authority lays a new curve each time the
 * controller has no movers left. The target is read once per curve, so a ship that moves away is
 * not followed until the next one.
 */
#include "enemies/DidozidGroupMember.h"

#include <cmath>

#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "net/ServerScope.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidGroupMember, Didozid);

DidozidGroupMember::DidozidGroupMember() = default;
DidozidGroupMember::~DidozidGroupMember() = default;

void DidozidGroupMember::tick(double time, double dt) {
  Didozid::tick(time, dt);
  ServerScope scope;
  if (!scope.isClient && !bDead && motionController && !motionController->hasMovers()) startChase();
}

Vec3 DidozidGroupMember::pickTarget() {
  MyRootObject* root = MyRootObject::get();
  PlayerInfo* player = root ? root->findRandomPlayerInfo_local() : nullptr;
  PlayerObject* ship = player && !player->bOutOfLives ? player->getShip() : nullptr;
  if (ship) return ship->position;
  float r1 = localRandom();
  float r2 = localRandom();
  // The fallback covers the inner 90 percent of the view: a width of 800 gives x from -360 to 360.
  return Vec3((1.8f * r2 - 0.9f) * BossKit::viewWidth() / 2.0f, (1.8f * r1 - 0.9f) * BossKit::viewHeight() / 2.0f,
              0.0f);
}

void DidozidGroupMember::startChase() {
  Vec3 target = pickTarget();
  float h = motionController->outputRotation;
  // The short first tangent keeps the current heading, so the turn starts smoothly.
  BossKit::addPath(this, CHASE_SPEED, false,
                   {{position, Vec3(10.0f * std::cos(h), 10.0f * std::sin(h), 0.0f)}, {target, Vec3()}});
}
