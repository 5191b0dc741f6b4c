/*
 * Places a turret head at the end of a bending strip. construct fixes the base and its angle,
 * setAim gives two interpolated values their targets, and each tick moves the base, eases both
 * values, then sets the strip and the head from them. fire ends in the virtual local_fire, which
 * the kinds override. tentacleKind must be set before netPostReplicate, because the strip's sprite
 * is chosen there.
 */
#include "enemies/LaserGun.h"

#include <cmath>

#include "effects/BentQuad.h"
#include "effects/EffectDetail.h"
#include "effects/MuzzleFlash.h"
#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(LaserGun, Enemy);

namespace {

class CallLaserGunConstruct : public PointArgCall {
  QOV_DECLARE_CLASS(CallLaserGunConstruct)
public:
  explicit CallLaserGunConstruct(QovBase* object = nullptr, Vec3 at = {}, float a = 0.0f, bool bKind = false)
      : PointArgCall(object, at), angle(a), kind(bKind) {}
  RuntimeClass* targetClass() override { return &LaserGun::classRecord; }
  void serializeArgs(Packet& p) override {
    PointArgCall::serializeArgs(p);
    p.doFloat(angle);
    p.doBool(kind);
  }
  void execute() override {
    static_cast<LaserGun*>(target)->local_construct(point.x, point.y, point.z, angle, kind);
  }
  float angle;
  bool kind;
};
QOV_IMPLEMENT_HASHED_CLASS(CallLaserGunConstruct, PointArgCall);

// A point and one float: the aim (rate) and the fire (angle) calls.
class LaserGunPointCall : public PointArgCall {
  QOV_DECLARE_CLASS(LaserGunPointCall)
public:
  explicit LaserGunPointCall(QovBase* object = nullptr, Vec3 at = {}, float v = 0.0f)
      : PointArgCall(object, at), value(v) {}
  RuntimeClass* targetClass() override { return &LaserGun::classRecord; }
  void serializeArgs(Packet& p) override {
    PointArgCall::serializeArgs(p);
    p.doFloat(value);
  }
  LaserGun* gun() { return static_cast<LaserGun*>(target); }
  float value;
};
// Registered without a factory: it defines no execute, and gun() serves the two subclasses that
// do.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(LaserGunPointCall, PointArgCall);

class CallLaserGunSetAim : public LaserGunPointCall {
  QOV_DECLARE_CLASS(CallLaserGunSetAim)
public:
  using LaserGunPointCall::LaserGunPointCall;
  void execute() override { gun()->local_setAim(point.x, point.y, point.z, value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallLaserGunSetAim, LaserGunPointCall);

class CallLaserGunFire : public LaserGunPointCall {
  QOV_DECLARE_CLASS(CallLaserGunFire)
public:
  using LaserGunPointCall::LaserGunPointCall;
  void execute() override { gun()->local_fire(point.x, point.y, point.z, value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallLaserGunFire, LaserGunPointCall);

}  // namespace

LaserGun::LaserGun() {
  tentacle.bEventsOff = true;
  bend.bEventsOff = true;
  headAngle.bEventsOff = true;
}

LaserGun::~LaserGun() = default;

void LaserGun::setKindSprite(int frame) {
  setSkin(static_cast<Skin*>(qov->resourceManager->find(stringFormat("lasergun:%d", frame))));
}

BentQuad* LaserGun::tentacleSkin() const { return static_cast<BentQuad*>(tentacle.pSkin); }

void LaserGun::construct(float x, float y, float angle, bool bKind) {
  CallLaserGunConstruct(this, Vec3(x, y, 0.0f), angle, bKind).call();
}
void LaserGun::setAim(float x, float y, float rate) { CallLaserGunSetAim(this, Vec3(x, y, 0.0f), rate).call(); }
void LaserGun::fire(float x, float y, float angle) { CallLaserGunFire(this, Vec3(x, y, 0.0f), angle).call(); }

void LaserGun::local_construct(float x, float y, float z, float angle, bool bKind) {
  Enemy::local_construct();
  baseAngle = angle;
  tentacleKind = bKind;
  // With blend 1 the controller treats this point as lying in its leader's frame, which is what
  // makes the base follow a boss; without a leader the point is used as it is. The controller is
  // not tested for null, so it must exist once Enemy::local_construct returns.
  motionController->setState(Vec3(x, y, z), 0.0f, 1.0f);
  BossKit::addCircle(this, Vec3(-16.0f, 0.0f, 0.0f), 16.0f);
}

void LaserGun::netPostReplicate() {
  Enemy::netPostReplicate();
  auto* skin = new BentQuad();
  skin->copyFrame(*static_cast<Quad*>(qov->resourceManager->find(tentacleKind ? "tentacle:0" : "tentacle:1")));
  skin->segments = EffectDetail::level() != 0 ? 16 : 8;
  skin->prepareStrip();
  skin->setOrigin(4);
  // When this runs again, the strip skin made earlier is kept aside and deleted only after the new
  // one is in place, so the tentacle is never left pointing at freed memory. A skin it does not
  // own is left alone.
  Skin* old = tentacle.bOwnsSkin ? tentacle.pSkin : nullptr;
  tentacle.setSkin(skin);
  tentacle.bOwnsSkin = 1;
  tentacle.updateVisual();
  delete old;
}

// A difference of more than half a turn is replaced by the shorter way round: from 6.0 to 0.5 the
// raw value is -5.5, and adding a full turn gives about 0.783.
float LaserGun::angleDifference(float a, float b) {
  float d = std::fmod(b, BossKit::TWO_PI) - std::fmod(a, BossKit::TWO_PI);
  if (d > BossKit::PI) d -= BossKit::TWO_PI;
  if (d < -BossKit::PI) d += BossKit::TWO_PI;
  return d;
}

Vec3 LaserGun::muzzle(float x, float y, float z, float angle, float d) {
  return Vec3(x + d * std::cos(angle), y + d * std::sin(angle), z);
}

void LaserGun::local_setAim(float x, float y, float z, float rate) {
  bend.speed = rate;
  headAngle.speed = rate;
  // Stored before the controller test, so the aim point is kept even when no turn can be worked
  // out yet.
  aimTarget = Vec3(x, y, z);
  if (!motionController) return;
  Vec3 base = motionController->outputPosition;
  float a = std::atan2(y - base.y, x - base.x);
  // The bend is relative to the base angle while the head's angle is absolute. With a base angle
  // of 1.5 and a target direction of 2.0, the bend goes to 0.5 and the head to 2.0.
  bend.moveTo(angleDifference(baseAngle, a));
  headAngle.moveTo(a);
}

void LaserGun::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  motionController->tick(time, dt);
  bend.tick(time, dt);
  // The direction is taken afresh each tick from the head's position, which is still the one from
  // the previous tick because the head is placed further down.
  headAngle.changeTarget(std::atan2(aimTarget.y - position.y, aimTarget.x - position.x));
  headAngle.tick(time, dt);
  if (BentQuad* skin = tentacleSkin()) skin->setBend(bend.value);
  Vec3 base = motionController->outputPosition;
  Vec3 turn(0.0f, 0.0f, baseAngle);
  // The tentacle is placed before the head, since the head's position is read through the
  // tentacle's transform.
  tentacle.setTransform(nullptr, &base, &turn, nullptr);
  float w = tentacle.pSkin ? tentacle.pSkin->width : 0.0f;
  Vec3 head;
  // The head sits 10 units short of half the strip's width along the tentacle's x axis: a width of
  // 120 gives 50.
  tentacle.local2world(head, Vec3(w * 0.5f - 10.0f, 0.0f, 0.0f));
  Vec3 aim(0.0f, 0.0f, headAngle.value);
  setTransform(nullptr, &head, &aim, nullptr);
  // Comes last so that the base class works with the head's new transform.
  Enemy::tick(time, dt);
}

void LaserGun::render() {
  tentacle.render();
  Enemy::render();
}

void LaserGun::local_fire(float, float, float, float) {}

void LaserGun::addMuzzleFlash(const Vec3& at, uint32_t colour, float size, double rate) {
  if (QovBase* layer = BossKit::displayEffects()) layer->appendChild(new MuzzleFlash(at.x, at.y, at.z, colour, size, rate, 0));
}

void LaserGun::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  packet.doBool(tentacleKind);
  packet.doFloat(baseAngle);
  packet.doVector2(aimTarget);
  // Both values are sent through their own serialisers, so a receiving peer can take up a turn
  // that is under way.
  bend.netReplicate(packet);
  headAngle.netReplicate(packet);
}
