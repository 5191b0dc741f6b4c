/*
 * Flies a rocket along one path planned at launch and blows it up at the end. construct replicates
 * the speed, which has to be set before the first tick because planPath reads it there. After that
 * the serving side only watches the motion controller: once it has no child left, the path is
 * over.
 */
#include "effects/StrikeRocket.h"

#include <cmath>

#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(StrikeRocket, Rocket);

namespace {

class StrikeRocketConstruct : public FloatArgCall {
  QOV_DECLARE_CLASS(StrikeRocketConstruct)
public:
  using FloatArgCall::FloatArgCall;
  RuntimeClass* targetClass() override { return &StrikeRocket::classRecord; }
  void execute() override { static_cast<StrikeRocket*>(target)->local_construct(value); }
};

// The position of a random player's ship; the origin without one.
Vec3 randomShipPosition() {
  MyRootObject* root = MyRootObject::get();
  PlayerInfo* player = root ? root->findRandomPlayerInfo_local() : nullptr;
  PlayerObject* ship = player ? player->getShip() : nullptr;
  return ship ? ship->position : Vec3();
}

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(StrikeRocketConstruct, FloatArgCall);

StrikeRocket::StrikeRocket() = default;

StrikeRocket::~StrikeRocket() = default;

void StrikeRocket::construct(float speed) { StrikeRocketConstruct(this, speed).call(); }

void StrikeRocket::local_construct(float speed) {
  Rocket::local_construct();
  flightSpeed = speed;
}

void StrikeRocket::netReplicate(Packet& packet) {
  // Goes straight to Enemy's fields, without a Rocket step between. Field order is the wire
  // format, so both ends must agree on it.
  Enemy::netReplicate(packet);
  packet.doFloat(flightSpeed);
}

void StrikeRocket::tick(double time, double dt) {
  Rocket::tick(time, dt);
  {
    ServerScope scope;
    if (!scope.isClient && motionController) {
      if (bArmed) {
        planPath();
      } else if (!motionController->firstChild) {
        explode();
        bDead = 1;
      }
    }
  }
  // Cleared on clients too, though only the serving side plans a path.
  bArmed = false;
}

void StrikeRocket::planPath() {
  const Vec3 target = randomShipPosition();
  auto* path = new MoverPath();
  if (NetRole* role = QovNetwork::getActiveRole()) role->registerObject(path, 0);
  path->setSpeed(flightSpeed, false);
  path->rpc_netPostReplicate();
  path->rpc_netPostSpawn();
  const Vec3 start = motionController->outputPosition;
  const Vec3 d = (target - start).normalized();
  const float h = motionController->outputRotation;
  // Leaves along the present heading and arrives along the straight line to the target. From (0,0)
  // to a ship at (300,0) the path ends at (400,0) with tangent (200,0).
  path->addPoint(start, Vec3(200.0f * std::cos(h), 200.0f * std::sin(h), 0.0f));
  path->addPoint(target + d * 100.0f, d * 200.0f);
  // Attached last, so the controller receives a path that already has both points.
  motionController->rpc_addChild(path);
}
