/*
 * Keeps a leader flying between random points of a rectangle. The set-up call gives every peer the
 * same speed, curve factor and bounds; after that only the authority draws targets, and it hands
 * each new path to the controller through replicated calls.
 */
#include "enemies/RoamingEnemy.h"

#include <cmath>

#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(RoamingEnemy, PathEnemy);

namespace {

class CallRoamingConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallRoamingConstruct)
public:
  explicit CallRoamingConstruct(QovBase* object = nullptr, float s = 0.0f, bool bRate = false, float c = 0.0f,
                                float x0 = 0.0f, float x1 = 0.0f, float y0 = 0.0f, float y1 = 0.0f)
      : WeaponsCall(object), speed(s), bSpeedIsRate(bRate), curve(c), xMin(x0), xMax(x1), yMin(y0), yMax(y1) {}
  RuntimeClass* targetClass() override { return &RoamingEnemy::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(speed);
    p.doBool(bSpeedIsRate);
    // The order of this list is the order on the wire, so both ends must agree on it.
    for (float* v : {&curve, &xMin, &xMax, &yMin, &yMax}) p.doFloat(*v);
  }
  void execute() override {
    static_cast<RoamingEnemy*>(target)->local_construct(speed, bSpeedIsRate, curve, xMin, xMax, yMin, yMax);
  }
  float speed;
  bool bSpeedIsRate;
  float curve, xMin, xMax, yMin, yMax;
};
QOV_IMPLEMENT_HASHED_CLASS(CallRoamingConstruct, WeaponsCall);

}  // namespace

void RoamingEnemy::construct(float newSpeed, bool bRate, float curve, float x0, float x1, float y0, float y1) {
  CallRoamingConstruct(this, newSpeed, bRate, curve, x0, x1, y0, y1).call();
}

void RoamingEnemy::local_construct(float newSpeed, bool bRate, float curve, float x0, float x1, float y0,
                                   float y1) {
  // The base set-up runs first, as it prepares the controller that the ticks rely on.
  PathEnemy::local_construct();
  speed = newSpeed;
  bSpeedIsRate = bRate;
  curveFactor = curve;
  xMin = x0;
  xMax = x1;
  yMin = y0;
  yMax = y1;
}

void RoamingEnemy::tick(double time, double dt) {
  PathEnemy::tick(time, dt);
  ServerScope scope;
  // The base tick may just have marked the enemy dead, so bDead is tested again before a new path
  // is queued.
  if (!scope.isClient && !bDead && motionController && !motionController->hasMovers()) startNextCurve();
}

void RoamingEnemy::startNextCurve() {
  float r1 = localRandom();
  float r2 = localRandom();
  // With x bounds of -200 and 200, r2 = 0.75 gives x = 100.
  Vec3 target(xMin + (xMax - xMin) * r2, yMin + (yMax - yMin) * r1, 0.0f);
  auto* path = new MoverPath();
  QovNetwork::getActiveRole()->registerObject(path, 0);
  path->setSpeed(speed, bSpeedIsRate);
  path->rpc_netPostReplicate();
  path->rpc_netPostSpawn();
  // Starting at the displayed position and heading joins the new curve to the last one without a
  // jump or a kink.
  Vec3 from = motionController->outputPosition;
  float h = motionController->outputRotation;
  path->addPoint(from, Vec3(std::cos(h), std::sin(h), 0.0f) * curveFactor);
  // The end tangent follows the straight line to the target: from (0, 0) to (30, 40) with a curve
  // factor of 100 it is (60, 80).
  path->addPoint(target, (target - from).normalized() * curveFactor);
  // The path joins the queue only after both points are added, because its first tick computes the
  // rate from the full length.
  motionController->rpc_addChild(path);
}

void RoamingEnemy::netReplicate(Packet& packet) { Enemy::netReplicate(packet); }
