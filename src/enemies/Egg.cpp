/*
 * Moves a projectile at constant velocity on every peer, while serverTick on the authority alone
 * decides when it ends: off screen, below its floor or on touching a player's circle. The splat is
 * a separate replicated call that only shows the effect, so serverTick marks the egg dead itself.
 */
#include "enemies/Egg.h"

#include <cmath>

#include "enemies/EggBreak.h"
#include "enemies/Enemy.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Egg, Bullet);

namespace {

class CallEggConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallEggConstruct)
public:
  CallEggConstruct(QovBase* object = nullptr, Vec3 at = {}, float h = 0.0f, float s = 0.0f, bool f1 = false,
                   bool f2 = false)
      : WeaponsCall(object), point(at), heading(h), speed(s), flag1(f1), flag2(f2) {}
  RuntimeClass* targetClass() override { return &Egg::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    // Only x and y of the point travel; z is not sent.
    p.doVector2(point);
    p.doFloat(heading);
    p.doFloat(speed);
    p.doBool(flag1);
    p.doBool(flag2);
  }
  void execute() override {
    static_cast<Egg*>(target)->local_construct(point.x, point.y, point.z, heading, speed, flag1, flag2);
  }
  Vec3 point;
  float heading;
  float speed;
  bool flag1;
  bool flag2;
};
QOV_IMPLEMENT_HASHED_CLASS(CallEggConstruct, WeaponsCall);

class CallEggBreakUp : public WeaponsCall {
  QOV_DECLARE_CLASS(CallEggBreakUp)
public:
  explicit CallEggBreakUp(QovBase* object = nullptr) : WeaponsCall(object, EXECUTE_ON_CLIENT) {}
  RuntimeClass* targetClass() override { return &Egg::classRecord; }
  void execute() override { static_cast<Egg*>(target)->local_breakUp(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEggBreakUp, WeaponsCall);

Skin* eggFrame(int frame) {
  return static_cast<Skin*>(qov->resourceManager->find(stringFormat("egg:%d", frame)));
}

}  // namespace

Egg::Egg() {
  // The draw gives -16 to 0, so eggs break at slightly different heights: 0.5 gives -8 and a break
  // below y = -258. Peers draw different values, which is harmless because only the authority
  // reads floorY.
  floorY = 16.0f * Enemy::localRandom() - 16.0f;
  setSkin(eggFrame(0));
}

Egg::~Egg() = default;

void Egg::construct(float x, float y, float z, float heading, float speed, bool flag1, bool flag2) {
  CallEggConstruct(this, {x, y, z}, heading, speed, flag1, flag2).call();
}

void Egg::breakUp() { CallEggBreakUp(this).call(); }

void Egg::local_construct(float x, float y, float z, float newHeading, float speed, bool flag1, bool flag2) {
  setHeading(newHeading);
  position = Vec3(x, y, z);
  updateVisual();
  // The heading is in radians: -PI/2 turns the speed into a straight drop.
  velocity = Vec3(std::cos(newHeading), std::sin(newHeading), 0.0f) * speed;
  rotation.z = newHeading;
  updateVisual();
  setSkin(eggFrame(frameFor(flag1, flag2)));
}

void Egg::tick(double, double dt) {
  position += velocity * static_cast<float>(dt);
  updateVisual();
  serverTick();
}

void Egg::serverTick() {
  ServerScope scope;
  if (scope.isClient) return;
  if (!isVisible()) bDead = 1;
  if (position.y < floorY - FLOOR_DEPTH) {
    breakUp();
    bDead = 1;
  }
  GameController* gc = GameController::current();
  // An egg that has just left the screen or broken stops here, so it cannot hurt a ship in the
  // same tick.
  if (bDead || !gc) return;
  for (BasicLinkIterator it(&gc->playerCircles); !it.bEnd; it.next()) {
    auto* ref = static_cast<CollisionCircleRef*>(QovBase::fromLink(it.current));
    CollisionCircle* circle = ref ? ref->get() : nullptr;
    // A reference may outlive its circle, and circles that are disabled, ownerless or owned by an
    // inactive object must not stop an egg.
    if (!circle || !circle->bEnabled || !circle->owner || circle->owner->bInactive) continue;
    if (!circle->sweptContainsPoint(position, 0.0f)) continue;
    hit(circle);
    // Ending at the first match keeps one egg from hitting two overlapping ships in one tick.
    return;
  }
}

void Egg::local_breakUp() {
  // Without an effects layer the splat is left out, but the sound is still requested.
  QovBase* layer = Enemy::clientLayer(&GameController::layerLowEffects);
  if (layer) layer->appendChild(new EggBreak(position.x, position.y, position.z));
  Enemy::playSoundNamedAt("eggBreakSound", position.x, position.y, position.z, -0.25f, 0.0f);
}

void Egg::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  // floorY is left out of the stream, as clients never test it.
  packet.doVector2(velocity);
}
