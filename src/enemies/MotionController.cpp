/*
 * Turns a queue of movers into one position and rotation per tick. A tick retires a finished mover
 * on the authority, runs the first live one, copies its pose and blend into the state, and
 * calcOutput then mixes that state with the same state carried into the leader's frame. With an
 * empty queue the last state stays and the output is still recomputed, so an idle controller goes
 * on following its leader. construct must supply the holder for finished movers before any mover
 * can retire.
 */
#include "enemies/MotionController.h"

#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/Mover.h"
#include "engine/BasicLinkIterator.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"

QOV_IMPLEMENT_HASHED_CLASS(MotionController, QovBase);

namespace {

class CallMotionConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMotionConstruct)
public:
  RuntimeClass* targetClass() override { return &MotionController::classRecord; }
  using WeaponsCall::WeaponsCall;
  void execute() override { static_cast<MotionController*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionConstruct, WeaponsCall);

class CallMotionClear : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMotionClear)
public:
  RuntimeClass* targetClass() override { return &MotionController::classRecord; }
  using WeaponsCall::WeaponsCall;
  void execute() override {
    auto* controller = static_cast<MotionController*>(target);
    // Empties both the queue and the finished list, so a looping controller has nothing left to
    // queue again. The holder itself stays for later movers.
    controller->rpc_destroyChildren();
    if (controller->finishedMovers) controller->finishedMovers->rpc_destroyChildren();
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionClear, WeaponsCall);

class CallMotionSetState : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMotionSetState)
public:
  RuntimeClass* targetClass() override { return &MotionController::classRecord; }
  explicit CallMotionSetState(QovBase* object = nullptr, const Vec3& p = {}, float r = 0.0f,
                              float b = 0.0f)
      : WeaponsCall(object), position(p), rotation(r), blend(b) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doVector2(position);
    p.doFloat(rotation);
    p.doFloat(blend);
  }
  void execute() override {
    static_cast<MotionController*>(target)->local_setState(position, rotation, blend);
  }
  Vec3 position;
  float rotation;
  float blend;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionSetState, WeaponsCall);

// The three setters of one plain member: a flag or the rotation mode.
class CallMotionSetValue : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMotionSetValue)
public:
  RuntimeClass* targetClass() override { return &MotionController::classRecord; }
  explicit CallMotionSetValue(QovBase* object = nullptr, int32_t v = 0) : WeaponsCall(object), value(v) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doInt(value);
  }
  MotionController* controller() { return static_cast<MotionController*>(target); }
  int32_t value;
};
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(CallMotionSetValue, WeaponsCall);

class CallMotionSetLooping : public CallMotionSetValue {
  QOV_DECLARE_CLASS(CallMotionSetLooping)
public:
  using CallMotionSetValue::CallMotionSetValue;
  void execute() override { controller()->bLooping = value != 0; }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionSetLooping, CallMotionSetValue);

class CallMotionSetRotationMode : public CallMotionSetValue {
  QOV_DECLARE_CLASS(CallMotionSetRotationMode)
public:
  using CallMotionSetValue::CallMotionSetValue;
  void execute() override { controller()->rotationMode = value; }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionSetRotationMode, CallMotionSetValue);

class CallMotionSetDieWhenDone : public CallMotionSetValue {
  QOV_DECLARE_CLASS(CallMotionSetDieWhenDone)
public:
  using CallMotionSetValue::CallMotionSetValue;
  void execute() override { controller()->bDieWhenDone = value != 0; }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotionSetDieWhenDone, CallMotionSetValue);

}  // namespace

MotionController::MotionController() = default;

MotionController::~MotionController() {
  relativeTo.set(nullptr);  // now, while onEvent can still reach finishedLink
  finishedLink.destroyHeld();
}

// An event that finishedLink does not claim goes on to the base class.
bool MotionController::onEvent(ObjectEvent* event) { return finishedLink.onCleared(event) || QovBase::onEvent(event); }

void MotionController::construct() { CallMotionConstruct(this).call(); }
void MotionController::clear() { CallMotionClear(this).call(); }
void MotionController::setState(const Vec3& position, float rotation, float newBlend) {
  CallMotionSetState(this, position, rotation, newBlend).call();
}
void MotionController::setLooping(bool value) { CallMotionSetLooping(this, value).call(); }
void MotionController::setRotationMode(int32_t mode) { CallMotionSetRotationMode(this, mode).call(); }
void MotionController::setDieWhenDone(bool value) { CallMotionSetDieWhenDone(this, value).call(); }

void MotionController::local_construct() {
  // The link is bound to finishedMovers, so holding the new object also sets that pointer, which
  // the next line registers. Without an active role the holder exists unregistered.
  finishedLink.hold(new QovBase());
  if (NetRole* role = QovNetwork::getActiveRole()) role->registerObject(finishedMovers, 0);
}

void MotionController::local_setState(const Vec3& position, float rotation, float newBlend) {
  statePosition = position;
  stateRotation = rotation;
  blend = newBlend;
  // Refreshes the output at once, so callers can read it before the next tick.
  calcOutput(true);
}

// Dead children and children that are not movers are skipped, which also makes the cast valid.
Mover* MotionController::firstMover() const {
  for (BasicLink* node = firstChild; node; node = node->next)
    if (!node->bDead && node->getClass()->isDerivedFrom(&Mover::classRecord))
      return static_cast<Mover*>(node);
  return nullptr;
}

Enemy* MotionController::leader() const {
  QovBase* target = relativeTo.get();
  return target && target->getClass()->isDerivedFrom(&Enemy::classRecord) ? static_cast<Enemy*>(target)
                                                                           : nullptr;
}

void MotionController::tick(double time, double dt) {
  // Retiring comes before the choice of mover, so the next one in the queue runs in this same tick
  // without an idle frame.
  retireFinished();
  Mover* mover = firstMover();
  bool bNormalize = false;
  if (mover) {
    // Read before the mover's tick, which may advance progress: zero marks a mover that is just
    // starting.
    bNormalize = mover->progress == 0.0f;
    mover->tick(time, dt);
    statePosition = mover->position;
    applyRotationMode(mover->rotation);
    blend = mover->blend;
  }
  calcOutput(bNormalize);
}

void MotionController::retireFinished() {
  ServerScope scope;
  if (scope.isClient) return;
  Mover* mover = firstMover();
  // A mover that reaches 1.0 during a tick is retired only at the start of the next, so its end
  // pose has been output once. Without a holder it stays first in the queue.
  if (!mover || mover->progress < 1.0f || !finishedMovers) return;
  rpc_removeChild(mover);
  finishedMovers->rpc_addChild(mover);
  // Sends the end pose to the peers, so that the next mover starts from the same state everywhere.
  setState(statePosition, stateRotation, blend);
  // While movers remain, the finished ones just collect; looping or destroying waits until the
  // whole queue has run.
  if (hasMovers()) return;
  if (!bLooping) return finishedMovers->rpc_destroyChildren();
  // Takes from the front and adds to the queue, so movers finished as A, B, C run again as A, B,
  // C. Each mover goes back to progress 0, or it would be retired again at once. Removing the
  // first child on each pass is what ends the loop.
  while (QovBase* again = QovBase::fromLink(finishedMovers->firstChild)) {
    finishedMovers->rpc_removeChild(again);
    if (again->getClass()->isDerivedFrom(&Mover::classRecord)) static_cast<Mover*>(again)->setProgress(0.0f);
    rpc_addChild(again);
  }
}

void MotionController::applyRotationMode(float heading) {
  switch (rotationMode) {
    case ROTATE_NONE: stateRotation = 0.0f; break;
    // The tilt follows the horizontal part of the heading: heading 0 gives -0.5, pi gives 0.5 and
    // pi/2 gives about 0. The half mode reaches 0.25 either way. A mode outside the enum leaves
    // the rotation unchanged.
    case ROTATE_TILT: stateRotation = -0.5f * std::cos(heading); break;
    case ROTATE_TILT_HALF: stateRotation = -0.25f * std::cos(heading); break;
    case ROTATE_HEADING:
    case ROTATE_OWNER: stateRotation = heading; break;
    default: break;
  }
}

float MotionController::leaderRotation(Enemy* enemy) {
  return enemy->motionController ? enemy->motionController->outputRotation : enemy->rotation.z;
}

Vec3 MotionController::toLeaderFrame(const Vec3& point) const {
  Enemy* leader = this->leader();
  if (!leader) return point;
  Vec3 out;
  return point.transformCoord(out, &leader->xform._11);
}

void MotionController::calcOutput(bool bNormalize) {
  Enemy* leader = this->leader();
  // The blend values 0 and 1 are handled exactly, without interpolation. With blend 1, a leader
  // rotation of 0.5 and an own rotation of 0.2 give 0.7.
  if (!leader || blend == 0.0f) {
    outputPosition = statePosition;
    outputRotation = stateRotation;
    return;
  }
  Vec3 carried = toLeaderFrame(statePosition);
  float carriedRotation = leaderRotation(leader) + stateRotation;
  if (blend == 1.0f) {
    outputPosition = carried;
    outputRotation = carriedRotation;
    return;
  }
  Vec3::interpolate(outputPosition, statePosition, carried, blend, 1);
  // Only a partial blend uses bNormalize, which is true on a mover's first tick and after
  // local_setState.
  angleBlend.setAngles(stateRotation, carriedRotation, bNormalize);
  outputRotation = angleBlend.evaluate(blend);
}

void MotionController::render() {
  if (Mover* mover = firstMover()) mover->render();
}

void MotionController::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  relativeTo.netSerialize(packet);
  angleBlend.netReplicate(packet);
  // The pointer passes through a local so that reading does not change finishedMovers behind the
  // link's back; hold then updates link and pointer together. When writing, the link is left
  // untouched.
  QovBase* holder = finishedMovers;
  packet.doPointer2(holder);
  if (!packet.bWriting) finishedLink.hold(holder);
  packet.doVector2(outputPosition);
  packet.doFloat(outputRotation);
  packet.doVector2(statePosition);
  packet.doFloat(stateRotation);
  packet.doFloat(blend);
  packet.doBool(bLooping);
  packet.doBool(bDieWhenDone);
  packet.doInt(rotationMode);
}
