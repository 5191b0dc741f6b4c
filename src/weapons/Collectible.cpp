/*
 * Tests pick-ups against the player circles, pays out their points and supplies the motion,
 * animation and serialising helpers of the subclasses. On the serving side tick finds a touching
 * circle and sends a collect call, whose execute runs the virtual local_onCollect. Removal is
 * likewise decided by setting bDead on the serving side only. The helpers take velocity, type or
 * animation time by reference because those fields belong to the subclasses.
 */
#include "weapons/Collectible.h"

#include <cmath>

#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "game/PlayerInfo.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Collectible, GameObject);

class CollectibleCollectCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(CollectibleCollectCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Collectible::classRecord; }
  RuntimeClass* argClass() override { return &CollisionCircle::classRecord; }
  void execute() override {
    // A call whose circle is null is dropped, so local_onCollect overrides reached this way get a
    // circle they can read.
    if (object) static_cast<Collectible*>(target)->local_onCollect(static_cast<CollisionCircle*>(object));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CollectibleCollectCall, ObjectArgCall);

class CollectibleSetRecipientCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(CollectibleSetRecipientCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Collectible::classRecord; }
  RuntimeClass* argClass() override { return &PlayerInfo::classRecord; }
  void execute() override { static_cast<Collectible*>(target)->recipient.set(object); }
};
QOV_IMPLEMENT_HASHED_CLASS(CollectibleSetRecipientCall, ObjectArgCall);

Collectible::Collectible() { collisionSensitivity = 0.75f; }
Collectible::~Collectible() = default;

// Follows two links, from the circle to its ship and from the ship to its player. A null circle or
// a circle without a ship gives null as well.
QovBase* Collectible::collectorOf(CollisionCircle* circle) {
  return circle && circle->owner ? circle->owner->owner.get() : nullptr;
}

void Collectible::tick(double, double) {
  ServerScope scope;
  if (scope.isClient) return;
  GameController* gc = PlayField::controller();
  QovBase* wanted = recipient.get();
  // The sensitivity shrinks the pick-up's reach: a radius of 20 at the default 0.75 gives 15.
  float reach = radius * collisionSensitivity;
  CollisionCircle* touched =
      PlayField::firstCircle(gc ? &gc->playerCircles : nullptr, [&](CollisionCircle* c) {
        // With a recipient set, a circle whose ship has no player is refused too, since its
        // collector is null.
        if (wanted && collectorOf(c) != wanted) return false;
        return c->bPrimary && c->containsPoint(position, reach);
      });
  if (touched) collect(touched);
}

void Collectible::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  recipient.netSerialize(packet);
}

void Collectible::local_onCollect(CollisionCircle* circle) {
  QovBase* player = collectorOf(circle);
  // Points are paid only to a known player and only when positive; the removal below does not
  // depend on either.
  if (player && points > 0) static_cast<PlayerInfo*>(player)->addScore(points);
  ServerScope scope;
  if (!scope.isClient) bDead = 1;
}

void Collectible::collect(CollisionCircle* circle) { CollectibleCollectCall(this, circle).call(); }

void Collectible::setRecipient(QovBase* player) { CollectibleSetRecipientCall(this, player).call(); }

bool Collectible::moveBouncing(Vec3& velocity, const Vec3& acceleration, float d, const Vec3* rot) {
  velocity = Vec3(velocity.x + acceleration.x * d, velocity.y + acceleration.y * d,
                  velocity.z + acceleration.z * d);
  Vec3 next(position.x + velocity.x * d, position.y + velocity.y * d, position.z + velocity.z * d);
  setTransform(nullptr, &next, rot, nullptr);
  ServerScope scope;
  if (scope.isClient) return false;
  float halfW = static_cast<float>(PlayField::halfViewWidth());
  bool bounced = false;
  // The edge tests also look at the direction of travel. Without that, a pick-up still outside the
  // edge on the next frame would count as bouncing again and send another motion call.
  if (position.x < -halfW && velocity.x < 0.0f) {
    velocity.x = std::fabs(velocity.x);
    bounced = true;
  }
  if (position.x > halfW && velocity.x > 0.0f) {
    velocity.x = -std::fabs(velocity.x);
    bounced = true;
  }
  if (position.y < FLOOR_Y && velocity.y < 0.0f) {
    velocity.y = std::fabs(velocity.y);
    // The speed is halved before it is compared with the minimum. Hitting the floor at -120 leaves
    // 60 and lives on; hitting it at -80 leaves 40 and ends the pick-up.
    velocity = Vec3(velocity.x * 0.5f, velocity.y * 0.5f, velocity.z * 0.5f);
    bounced = true;
    if (velocity.y < MIN_BOUNCE_SPEED) bDead = 1;
  }
  // A pick-up that is already dead returns false, so no motion call follows for it.
  return bounced && !bDead;
}

void Collectible::moveSinking(const Vec3& velocity, float d) {
  setPosition(position.x + velocity.x * d, position.y + velocity.y * d, position.z + velocity.z * d);
  ServerScope scope;
  if (scope.isClient) return;
  // Being unseen is not enough: the pick-up must also be below the bottom edge, so one that is
  // still above the view can sink into it.
  if (position.y < -static_cast<float>(PlayField::halfViewHeight()) && !isVisible()) bDead = 1;
}

int Collectible::animateFrames(float& animTime, Texture* frames, double dt) {
  ClientScope scope;
  // Returns -1 when nothing was shown. The empty check must come before size() - 1, which is
  // unsigned and would wrap.
  if (scope.isServer || !frames || frames->frames.empty()) return -1;
  animTime = std::fmod(animTime + static_cast<float>(dt), 1.0f);
  // With 9 frames an animTime of 0.5 gives 0.5 x 8, frame 4; a single frame gives index 0.
  int index = static_cast<int>(animTime * static_cast<float>(frames->frames.size() - 1));
  setSkin(frames->frames[index]);
  return index;
}

// Both draws come from the role's shared random generator, so each peer must make them in the same
// order, angle then speed, to get the same fling. A speed draw of 50 gives 150 units per second.
void Collectible::burst(Vec3& velocity, float x, float y, float z) {
  NetRandom& random = QovNetwork::getActiveRole()->netRandom;
  float a = random.getF(6.2831855f);
  float s = random.getF(200.0f) + 100.0f;
  setPosition(x, y, z);
  velocity = Vec3(std::cos(a) * s, std::sin(a) * s, 0.0f);
}

void Collectible::applyMotion(Vec3& velocity, const Vec3& p, const Vec3& v) {
  velocity = v;
  setPosition(p.x, p.y, p.z);
}

void Collectible::replicateTyped(Packet& packet, int32_t& type, Vec3& velocity, int32_t typeCount) {
  // Named explicitly because the subclass overrides of netReplicate call this helper; a virtual
  // call would come straight back here.
  Collectible::netReplicate(packet);
  // The upper bound is inclusive, hence typeCount - 1: three coin types allow 0 to 2.
  doIntInRange(packet, type, 0, typeCount - 1, "unknown pick-up type");
  packet.doVector2(velocity);
}
