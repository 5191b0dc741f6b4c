/*
 * Gives game objects their owner, heading, collision circles and inactive flag, and the calls that
 * carry changes to server and clients. Senders such as setOwner and sendCollision only build a
 * call object; the change happens in its execute(), which sets the owner or enters a local_
 * handler. Two of those handlers are empty here, and local_setInactive just stores the flag.
 * checkCollisions tests the object's own circles against the controller's enemy list, which holds
 * circles through CollisionCircleRef, the wrapper that registerCollisionCircles also creates.
 */
#include "game/GameObject.h"

#include <cmath>

#include "audio/Sound.h"
#include "audio/SoundChannel.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/PropertyBool.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyPointer.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/GameController.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "platform/win32/CRandom.h"

QOV_IMPLEMENT_HASHED_CLASS(GameObject, Renderable);

namespace {

constexpr uint32_t GAME_OBJECT_BOTH_SIDES = RPC::EXECUTE_ON_SERVER | RPC::EXECUTE_ON_CLIENT;

bool isGameObject(QovBase* o) { return o && o->getClass()->isDerivedFrom(&GameObject::classRecord); }

// Base of the object's calls: a received target must be a game object.
class GameObjectCall : public RPC {
  QOV_DECLARE_CLASS(GameObjectCall)
public:
  explicit GameObjectCall(GameObject* object = nullptr) : RPC(GAME_OBJECT_BOTH_SIDES) { target = object; }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // Checked only when reading, once the base has read the target. This is what makes the
    // unchecked cast in object() valid for a received call; a null target fails as well.
    if (!p.bWriting && !p.hasError() && !isGameObject(target)) p.fail("call on an object of another kind");
  }
  GameObject* object() const { return static_cast<GameObject*>(target); }
};

class GameObjectSetOwner : public GameObjectCall {
  QOV_DECLARE_CLASS(GameObjectSetOwner)
public:
  explicit GameObjectSetOwner(GameObject* object = nullptr, QovBase* o = nullptr) : GameObjectCall(object), owner(o) {}
  void serializeArgs(Packet& p) override {
    GameObjectCall::serializeArgs(p);
    p.doPointer2(owner);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyPointer("", 0, &owner, &QovBase::classRecord));
  }
  // Any QovBase may be an owner, so only the target's kind is checked, not the owner's.
  void execute() override { object()->owner.set(owner); }

  QovBase* owner;
};

class GameObjectSetInactive : public GameObjectCall {
  QOV_DECLARE_CLASS(GameObjectSetInactive)
public:
  explicit GameObjectSetInactive(GameObject* object = nullptr, bool b = false) : GameObjectCall(object), value(b) {}
  void serializeArgs(Packet& p) override {
    GameObjectCall::serializeArgs(p);
    p.doBool(value);
  }
  void addPropertiesTo(PropertyContainer* c) override { c->add(new PropertyBool("", 0, &value)); }
  void execute() override { object()->local_setInactive(value); }

  bool value;
};

class GameObjectOnStateChange : public GameObjectCall {
  QOV_DECLARE_CLASS(GameObjectOnStateChange)
public:
  using GameObjectCall::GameObjectCall;
  void execute() override { object()->local_onStateChange(); }
};

class GameObjectOnCollision : public GameObjectCall {
  QOV_DECLARE_CLASS(GameObjectOnCollision)
public:
  explicit GameObjectOnCollision(GameObject* object = nullptr, CollisionCircle* a = nullptr,
                                 CollisionCircle* b = nullptr)
      : GameObjectCall(object), mine(a), other(b) {}
  void serializeArgs(Packet& p) override {
    GameObjectCall::serializeArgs(p);
    doCircle(p, mine);
    doCircle(p, other);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyPointer("", 0, &mine, &CollisionCircle::classRecord));
    c->add(new PropertyPointer("", 0, &other, &CollisionCircle::classRecord));
  }
  void execute() override { object()->local_onCollision(mine, other); }

  CollisionCircle* mine;
  CollisionCircle* other;

private:
  // Passes the circle through a QovBase pointer, because the packet knows only the base type. On
  // reading, an object of another kind leaves the circle null and fails the packet, while a null
  // circle is accepted, so handlers must expect null.
  static void doCircle(Packet& p, CollisionCircle*& circle) {
    QovBase* o = circle;
    p.doPointer2(o);
    if (p.bWriting) return;
    circle = o && o->getClass()->isDerivedFrom(&CollisionCircle::classRecord) ? static_cast<CollisionCircle*>(o) : nullptr;
    if (o && !circle) p.fail("collision with an object that is no circle");
  }
};

}  // namespace

// Registered without a factory: this base has no execute() of its own and serves only the four
// calls below.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(GameObjectCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS(GameObjectSetOwner, GameObjectCall);
QOV_IMPLEMENT_HASHED_CLASS(GameObjectSetInactive, GameObjectCall);
QOV_IMPLEMENT_HASHED_CLASS(GameObjectOnStateChange, GameObjectCall);
QOV_IMPLEMENT_HASHED_CLASS(GameObjectOnCollision, GameObjectCall);

GameObject::GameObject() = default;

GameObject::~GameObject() {
  owner.set(nullptr);
  // The circles hang off a member node, outside the tree walk that unregisters a deleted
  // object's subtree: they leave the role here.
  NetRole* role = QovNetwork::getActiveRole();
  for (BasicLink* l = circles.firstChild; l; l = l->next)
    if (QovBase* c = QovBase::fromLink(l); c && c->isValidUID() && role) role->unregisterObject(c);
  // Has to follow the loop above, which still needs the circles alive to unregister them.
  circles.deleteChildren();
}

void GameObject::render() {
  // The flag only swaps the two passes; what is drawn later lies over what was drawn before.
  if (bChildrenFirst) {
    QovBase::render();
    Renderable::render();
    return;
  }
  Renderable::render();
  QovBase::render();
}

// The same statements write and read, so their order is the packet layout: a field added or moved
// here changes it for both sides.
void GameObject::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  owner.netSerialize(packet);
  // Working on copies lets the reading side apply all values at once through setTransform instead
  // of changing the fields one by one.
  Vec3 pos = position, rot = rotation, scl = scale;
  float h = heading;
  packet.doFloat(pos.x);
  packet.doFloat(pos.y);
  packet.doFloat(rot.z);
  packet.doFloat(scl.x);
  packet.doFloat(scl.y);
  packet.doFloat(h);
  if (!packet.bWriting) {
    // Only five of the nine transform values travel. The reader gets fixed values for the rest, so
    // a depth other than 0 does not reach the other side.
    pos.z = 0.0f;
    rot.x = rot.y = 0.0f;
    scl.z = 1.0f;
    setTransform(nullptr, &pos, &rot, &scl);
    // headingDir is not sent; setHeading rebuilds it from the angle.
    setHeading(h);
  }
  packet.doBool(bInactive);
  circles.netReplicate(packet);
}

void GameObject::updateVisual() {
  // The base update runs first, and the circles are placed after it.
  Renderable::updateVisual();
  for (BasicLinkIterator it(&circles); !it.bEnd; it.next())
    if (QovBase* c = QovBase::fromLink(it.current); c && c->getClass()->isDerivedFrom(&CollisionCircle::classRecord))
      static_cast<CollisionCircle*>(c)->place();
}

void GameObject::onStateChanged() {
  // The state is sent before the notification, so that local_onStateChange is meant to find the
  // new value.
  rpc_setState(state);
  sendStateChange();
}

int32_t GameObject::calcPoints() {
  GameController* GC = GameController::current();
  QOV_ASSERT_MSG(GC, "Assertion failed.");
  QOV_ASSERT(GC->difficulty<=2);
  static constexpr int32_t factor[3] = {1, 3, 9};
  // 100 points count 100, 300 or 900 at difficulty 0, 1 and 2. A negative difficulty passes the
  // assertion and uses factor 1.
  return points * factor[GC->difficulty < 0 ? 0 : GC->difficulty];
}

// The plain object takes no damage, whatever the arguments.
int32_t GameObject::takeDamage(QovBase*, int32_t, uint32_t, float, float, float, CollisionCircle*) { return 0; }

void GameObject::local_setInactive(bool b) { bInactive = b; }
void GameObject::local_onStateChange() {}
void GameObject::local_onCollision(CollisionCircle*, CollisionCircle*) {}

QovBase* GameObject::getOwner() {
  QovBase* owner2 = owner.get();
  // For callers that know an owner is set; after setOwner(nullptr) this assertion fails.
  QOV_ASSERT_MSG(owner2!=NULL, "Assertion failed.");
  return owner2;
}

void GameObject::setOwner(QovBase* object) { GameObjectSetOwner(this, object).call(); }
void GameObject::setInactive(bool b) { GameObjectSetInactive(this, b).call(); }
void GameObject::sendStateChange() { GameObjectOnStateChange(this).call(); }
void GameObject::sendCollision(CollisionCircle* mine, CollisionCircle* other) {
  GameObjectOnCollision(this, mine, other).call();
}

void GameObject::gotoState(int32_t s, double delay) { rpc_setStateDelayed(s, delay); }

// Takes radians and keeps the angle and its unit vector in step: a quarter turn gives about (0, 1,
// 0). Writing heading directly would leave headingDir stale.
void GameObject::setHeading(float angle) {
  heading = angle;
  headingDir = Vec3(std::cos(angle), std::sin(angle), 0.0f);
}

bool GameObject::isVisible() {
  // A hidden object is not recalculated, so the last stored bVisible is returned.
  if (!bHidden) calcVisibility();
  return bVisible != 0;
}

// The circles are already linked into this object's own list, so the other list gets a new
// reference to each one instead.
void GameObject::registerCollisionCircles(QovBase* list) {
  for (BasicLinkIterator it(&circles); !it.bEnd; it.next())
    if (QovBase* c = QovBase::fromLink(it.current); c && c->getClass()->isDerivedFrom(&CollisionCircle::classRecord))
      list->appendChild(new CollisionCircleRef(static_cast<CollisionCircle*>(c)));
}

// Skips entries marked dead and returns null when no live circle is left, so callers must test the
// result.
CollisionCircle* GameObject::firstCircle() const {
  for (BasicLink* l = circles.firstChild; l; l = l->next)
    if (QovBase* c = QovBase::fromLink(l); c && !l->bDead && c->getClass()->isDerivedFrom(&CollisionCircle::classRecord))
      return static_cast<CollisionCircle*>(c);
  return nullptr;
}

void GameObject::checkCollisions() {
  GameController* gc = GameController::current();
  if (!gc) return;
  for (BasicLinkIterator mineIt(&circles); !mineIt.bEnd; mineIt.next()) {
    QovBase* m = QovBase::fromLink(mineIt.current);
    if (!m || !m->getClass()->isDerivedFrom(&CollisionCircle::classRecord)) continue;
    CollisionCircle* mine = static_cast<CollisionCircle*>(m);
    if (!mine->bEnabled) continue;
    for (BasicLinkIterator it(&gc->enemyCircles); !it.bEnd; it.next()) {
      // The cast is unchecked, so enemyCircles may hold nothing but CollisionCircleRef objects. A
      // reference can come back empty, hence the null test that follows.
      CollisionCircle* other = static_cast<CollisionCircleRef*>(it.current)->get();
      if (!other || !other->bEnabled || (other->owner && other->owner->bInactive)) continue;
      if (!mine->sweptOverlaps(*other)) continue;
      sendCollision(mine, other);
      // Each own circle reports at most one hit per call: one that overlaps three enemies sends a
      // single collision, but two own circles can send one each.
      break;
    }
  }
}

void GameObject::playSound(Sound* sound) {
  ClientScope scope;
  if (scope.isServer || !sound) return;
  sound->play();
}

void GameObject::playSoundAt(Sound* sound, float x, float y, float z, float lo, float hi) {
  ClientScope scope;
  if (scope.isServer || !sound) return;
  NetRole* role = QovNetwork::getActiveRole();
  // Positioned sounds are skipped for an extra local client, while playSound has no such test.
  if (role && role->bExtraLocalClient) return;
  SoundChannel channel(sound);
  channel.setPanFromX(Vec3(x, y, z));
  // The Windows runtime's random numbers run from 0 to 32767, so r stays below 1. With lo -0.1, hi
  // 0.1 and a draw of 16384, r is 0.5 and the frequency factor 1.0 - 0.1 + 0.2 * 0.5 = 1.0.
  const float r = static_cast<float>(crtRand()) / 32768.0f;
  channel.setFrequency(1.0f + lo + (hi - lo) * r, 0.0);
  channel.play();
}
