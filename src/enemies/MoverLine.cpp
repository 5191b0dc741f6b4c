/*
 * Moves the controller's state along a straight segment. The replicated call stores speed and
 * target; the tick at progress 0 fixes the start, heading and rate, MoverTimed advances progress,
 * and the position is interpolated from it.
 */
#include "enemies/MoverLine.h"

#include "enemies/MotionController.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(MoverLine, MoverTimed);

namespace {

class CallMoverSetTarget : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverSetTarget)
public:
  RuntimeClass* targetClass() override { return &MoverLine::classRecord; }
  explicit CallMoverSetTarget(QovBase* object = nullptr, float s = 0.0f, bool bRate = false, const Vec3& t = {})
      : WeaponsCall(object), speed(s), bSpeedIsRate(bRate), point(t) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(speed);
    p.doBool(bSpeedIsRate);
    p.doVector2(point);
  }
  void execute() override {
    auto* line = static_cast<MoverLine*>(target);
    line->local_setSpeed(speed, bSpeedIsRate);
    line->target = point;
  }
  float speed;
  bool bSpeedIsRate;
  Vec3 point;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverSetTarget, WeaponsCall);

}  // namespace

void MoverLine::setTarget(float newSpeed, bool bRate, const Vec3& point) {
  CallMoverSetTarget(this, newSpeed, bRate, point).call();
}

void MoverLine::tick(double time, double dt) {
  MotionController* owner = controller();
  if (progress == 0.0f && owner) {
    start = owner->statePosition;
    rotation = owner->stateRotation;
    // Mover::tick has not yet replaced a negative blendEnd at this point, so the controller's
    // current blend stands in for it.
    float endWeight = blendEnd > 0.0f ? blendEnd : owner->blend;
    Vec3 shownTarget = endWeight > 0.0f ? owner->toLeaderFrame(target) : target;
    // The speed applies to the distance as displayed, from the controller's output to the target
    // as it will be shown. If that is 300 units, a speed of 150 gives a rate of 0.5 and a run of
    // two seconds.
    startRate((shownTarget - owner->outputPosition).length());
  }
  MoverTimed::tick(time, dt);
  Vec3::interpolate(position, start, target, progress, 1);
}

void MoverLine::netReplicate(Packet& packet) {
  MoverTimed::netReplicate(packet);
  packet.doVector2(start);
  packet.doVector2(target);
}

void MoverLine::render() { drawDebugLine(start, target); }
