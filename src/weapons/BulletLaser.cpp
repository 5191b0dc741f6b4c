/*
 * Fires a beam that hits at once, with no flight. fireBeam() searches the enemy circles from the
 * world origin along the heading, sends a hit for the nearest one, and in either case calls
 * showBeam, whose handler adds the visible beam to the controller's beam layer. The emitter has to
 * be constructed first, since the search uses its owner, position and heading.
 */
#include "weapons/BulletLaser.h"

#include "effects/LaserBeam.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "net/Packet.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletLaser, BulletPersistent);

class BulletLaserConstructCall : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(BulletLaserConstructCall)
public:
  using OwnerPointAngleCall::OwnerPointAngleCall;
  RuntimeClass* targetClass() override { return &BulletLaser::classRecord; }
  void execute() override {
    static_cast<BulletLaser*>(target)->local_construct(owner, point.x, point.y, point.z, angle);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletLaserConstructCall, OwnerPointAngleCall);

// Clients only. Wire: doBool, doFloat, doFloat.
class BulletLaserShowBeamCall : public WeaponsCall {
  QOV_DECLARE_CLASS(BulletLaserShowBeamCall)
public:
  explicit BulletLaserShowBeamCall(QovBase* o = nullptr, bool hit = false, float len = 0.0f, float a = 0.0f)
      : WeaponsCall(o, EXECUTE_ON_CLIENT), bHit(hit), length(len), impactAngle(a) {}
  RuntimeClass* targetClass() override { return &BulletLaser::classRecord; }
  // These three values follow the base arguments in this order on every peer; impactAngle is sent
  // although local_showBeam does not use it.
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doBool(bHit);
    p.doFloat(length);
    p.doFloat(impactAngle);
  }
  void execute() override { static_cast<BulletLaser*>(target)->local_showBeam(bHit, length, impactAngle); }
  bool bHit;
  float length;
  float impactAngle;
};
QOV_IMPLEMENT_HASHED_CLASS(BulletLaserShowBeamCall, WeaponsCall);

BulletLaser::BulletLaser() {
  damageKind = KIND_DEFAULT;
  damage = 100;
}

BulletLaser::~BulletLaser() = default;

void BulletLaser::construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  BulletLaserConstructCall(this, ownerObject, Vec3(x, y, z), angle).call();
}

void BulletLaser::local_construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  GameObject::setOwner(ownerObject);
  setPosition(x, y, z);
  // Only the heading is set, and no shot is counted: fireBeam() counts one each time it fires.
  setHeading(angle);
}

void BulletLaser::fireBeam() {
  const float reach = static_cast<float>(PlayField::viewHeight());
  const Vec3 origin = worldOrigin();
  // Starting best at the full reach means that a circle has to be nearer than the beam's end to
  // count.
  float best = reach, impact = 0.0f;
  CollisionCircle* chosen = nullptr;
  GameController* gc = PlayField::controller();
  PlayField::firstCircle(gc ? &gc->enemyCircles : nullptr, [&](CollisionCircle* c) {
    float distance = 0.0f, angle = 0.0f;
    // The intersection test fills in distance, so it has to stand before the comparison. With
    // circles at 250 and 180 the second replaces the first, and the hit point lies 180 along
    // headingDir. Returning false keeps the walk going to the end of the list.
    if (c->intersectsBeam(origin, heading, reach, beamWidth, &distance, &angle) && distance < best) {
      best = distance;
      impact = angle;
      chosen = c;
    }
    return false;
  });
  if (chosen) {
    hitAt(chosen, origin.x + headingDir.x * best, origin.y + headingDir.y * best, origin.z + headingDir.z * best);
    showBeam(true, best, impact);
  } else {
    // A miss still shows a beam, drawn at full reach.
    showBeam(false, reach, 0.0f);
  }
  PlayField::count(&CareerStats::shotsFired, 1);
}

void BulletLaser::showBeam(bool bHit, float length, float impactAngle) {
  BulletLaserShowBeamCall(this, bHit, length, impactAngle).call();
}

void BulletLaser::local_showBeam(bool, float length, float) {
  GameController* gc = PlayField::controller();
  if (!gc || !gc->layerBeams) return;
  // The origin is worked out again here, so the beam starts where this peer has the ship; only the
  // length comes from the call.
  const Vec3 origin = worldOrigin();
  gc->layerBeams->appendChild(new LaserBeam(origin.x, origin.y, origin.z, length, heading, level));
}
