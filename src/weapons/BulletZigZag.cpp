/*
 * Launches, flies and serialises the straight-flying enemy bolts. construct sends point, angle and
 * speed in a call object, and local_construct applies them through launch. fly then moves the bolt
 * on every peer, while the hit test and the removal are left to the serving side. The helpers are
 * static and take the bolt and its speed separately, so that bolt classes with no common base but
 * Bullet can use them.
 */
#include "weapons/BulletZigZag.h"

#include "engine/PropertyContainer.h"
#include "engine/PropertyFloat.h"
#include "engine/Qov.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletZigZag, Bullet);
QOV_IMPLEMENT_HASHED_CLASS(BulletZigZagConstructCall, PointArgCall);

BulletZigZagConstructCall::BulletZigZagConstructCall(QovBase* object, Vec3 at, float a, float s)
    : PointArgCall(object, at), angle(a), speed(s) {}

RuntimeClass* BulletZigZagConstructCall::targetClass() { return &BulletZigZag::classRecord; }

// The order of these fields is the wire format: point, angle, speed. Reordering them breaks peers
// that still use the old order.
void BulletZigZagConstructCall::serializeArgs(Packet& p) {
  PointArgCall::serializeArgs(p);
  p.doFloat(angle);
  p.doFloat(speed);
}

void BulletZigZagConstructCall::addPropertiesTo(PropertyContainer* container) {
  PointArgCall::addPropertiesTo(container);
  container->add(new PropertyFloat("", 0, &angle));
  container->add(new PropertyFloat("", 0, &speed));
}

void BulletZigZagConstructCall::execute() {
  static_cast<BulletZigZag*>(target)->local_construct(point.x, point.y, point.z, angle, speed);
}

BulletZigZag::BulletZigZag() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletZigZag:0")));
}

BulletZigZag::~BulletZigZag() = default;

void BulletZigZag::construct(float x, float y, float z, float angle, float newSpeed) {
  BulletZigZagConstructCall(this, Vec3(x, y, z), angle, newSpeed).call();
}

void BulletZigZag::local_construct(float x, float y, float z, float angle, float newSpeed) {
  launch(this, speed, x, y, z, angle, newSpeed);
}

// speedField refers to the caller's own member, so the new speed outlives this call and drives the
// later fly steps.
void BulletZigZag::launch(Bullet* bolt, float& speedField, float x, float y, float z, float angle, float newSpeed) {
  bolt->setPosition(x, y, z);
  bolt->setHeading(angle);
  bolt->rotation.z = angle;
  bolt->updateVisual();
  speedField = newSpeed;
}

void BulletZigZag::fly(Bullet* bolt, float speed, double dt) {
  // The step is speed times dt: 300 units per second over 0.02 seconds moves the bolt 6 units.
  bolt->advance(speed * static_cast<float>(dt));
  ServerScope scope;
  if (scope.isClient) return;
  GameController* gc = PlayField::controller();
  // The test uses the position after the move; HIT_RADIUS is passed along to widen each player
  // circle's swept test.
  const Vec3 at = bolt->position;
  if (CollisionCircle* circle = PlayField::firstCircle(
          gc ? &gc->playerCircles : nullptr, [&](CollisionCircle* c) { return c->sweptContainsPoint(at, HIT_RADIUS); }))
    bolt->hit(circle);
  if (!bolt->isVisible()) bolt->bDead = 1;
}

// The qualified call bypasses virtual dispatch. A plain netReplicate would reach the bolt's
// override, which calls serialize again without end.
void BulletZigZag::serialize(Bullet* bolt, Packet& packet, float& speedField) {
  bolt->GameObject::netReplicate(packet);
  packet.doFloat(speedField);
}

void BulletZigZag::tick(double, double dt) { fly(this, speed, dt); }

void BulletZigZag::netReplicate(Packet& packet) { serialize(this, packet, speed); }
