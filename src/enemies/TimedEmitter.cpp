/*
 * Feeds enemies from a detached holder into the emitter's follower list on a countdown. The
 * construct and addCargo entry points wrap their arguments in call objects, whose execute runs the
 * matching local_ method on the target. Construction has to come first, because it creates the
 * holder and cargo offered without one is ignored. After that each tick lowers the timer and,
 * where the scope is not a client, moves the next waiting object across. The static helpers take
 * carrier and holder as arguments, so another carrier can use them with its own holder.
 */
#include "enemies/TimedEmitter.h"

#include "enemies/MotionController.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(TimedEmitter, PathEnemy);

namespace {

class CallTimedEmitterConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallTimedEmitterConstruct)
public:
  explicit CallTimedEmitterConstruct(QovBase* object = nullptr, double first = 0.0, double lo = 0.0, double hi = 0.0)
      : WeaponsCall(object), firstDelay(first), minimum(lo), maximum(hi) {}
  RuntimeClass* targetClass() override { return &TimedEmitter::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doDouble16(firstDelay);
    p.doDouble16(minimum);
    p.doDouble16(maximum);
  }
  void execute() override { static_cast<TimedEmitter*>(target)->local_construct(firstDelay, minimum, maximum); }
  double firstDelay;
  double minimum;
  double maximum;
};
QOV_IMPLEMENT_HASHED_CLASS(CallTimedEmitterConstruct, WeaponsCall);

class CallTimedEmitterAddCargo : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallTimedEmitterAddCargo)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &TimedEmitter::classRecord; }
  RuntimeClass* argClass() override { return &Enemy::classRecord; }
  void execute() override { static_cast<TimedEmitter*>(target)->local_addCargo(object); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallTimedEmitterAddCargo, ObjectArgCall);

}  // namespace

TimedEmitter::~TimedEmitter() { cargoLink.destroyHeld(); }

// The link sees the event first; the base class is asked only if the link did not handle it.
bool TimedEmitter::onEvent(ObjectEvent* event) { return cargoLink.onCleared(event) || PathEnemy::onEvent(event); }

void TimedEmitter::construct(double firstDelay, double minimum, double maximum) {
  CallTimedEmitterConstruct(this, firstDelay, minimum, maximum).call();
}

void TimedEmitter::addCargo(QovBase* object) { CallTimedEmitterAddCargo(this, object).call(); }

void TimedEmitter::local_construct(double firstDelay, double minimum, double maximum) {
  PathEnemy::local_construct();
  timer = firstDelay;
  minInterval = minimum;
  maxInterval = maximum;
  cargoLink.hold(createCargoHolder());
}

void TimedEmitter::local_addCargo(QovBase* object) { addCargoTo(cargo, object); }

QovBase* TimedEmitter::createCargoHolder() {
  auto* holder = new QovBase();
  QovNetwork::getActiveRole()->registerObject(holder, 0);
  return holder;
}

// A null holder or object is ignored. An object that is no GameObject is stored as well, but has
// no inactive flag to set.
void TimedEmitter::addCargoTo(QovBase* holder, QovBase* object) {
  if (!holder || !object) return;
  holder->rpc_addChild(object);
  if (object->getClass()->isDerivedFrom(&GameObject::classRecord)) static_cast<GameObject*>(object)->setInactive(true);
}

// Takes the holder's first child, so cargo leaves in the order it was added. It is unlinked before
// it is attached, since a node can be in only one list. Cargo that is no Enemy is destroyed yet
// still reported as a release, so it uses up an interval.
bool TimedEmitter::releaseNext(PathEnemy* carrier, QovBase* holder) {
  QovBase* next = holder ? QovBase::fromLink(holder->firstChild) : nullptr;
  if (!next) return false;
  holder->rpc_removeChild(next);
  if (!next->getClass()->isDerivedFrom(&Enemy::classRecord)) {
    next->destroy();
    return true;
  }
  auto* enemy = static_cast<Enemy*>(next);
  enemy->setInactive(false);
  carrier->attachFollower(enemy);
  return true;
}

bool TimedEmitter::isCarrierEmpty(PathEnemy* carrier, QovBase* holder) {
  return carrier->firstChild == nullptr && (!holder || holder->firstChild == nullptr);
}

void TimedEmitter::serializeCargo(Packet& packet, PointerLink<QovBase>& holder) {
  QovBase* object = holder.get();
  packet.doPointer2(object);
  // Only a reader takes hold of the object; when writing, the link already refers to it.
  if (!packet.bWriting) holder.hold(object);
}

bool TimedEmitter::isEmpty() { return isCarrierEmpty(this, cargo); }

void TimedEmitter::tick(double time, double dt) {
  // Releasing comes before the base tick, so a new follower is already attached when that runs.
  releaseDue(dt);
  PathEnemy::tick(time, dt);
}

void TimedEmitter::releaseDue(double dt) {
  ServerScope scope;
  if (scope.isClient) return;
  timer -= dt;
  // An empty cargo leaves the timer at or below zero, so an object added later goes out on the
  // next tick. The new interval replaces the timer, so overshoot is not carried over: limits 1 and
  // 3 with a draw of 0.25 give 1.5 seconds. An interval of zero lets the loop release again at
  // once.
  while (timer <= 0.0) {
    if (!releaseNext(this, cargo)) break;
    auto lo = static_cast<float>(minInterval);
    auto hi = static_cast<float>(maxInterval);
    timer = lo + (hi - lo) * localRandom();
  }
}

void TimedEmitter::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  serializeCargo(packet, cargoLink);
}
