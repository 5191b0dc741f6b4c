/*
 * Advances progress at a fixed rate and ramps the blend weight with it. Derived movers call
 * startRate with their length at progress 0, then this tick, and then place themselves from the
 * new progress.
 */
#include "enemies/MoverTimed.h"

#include <cmath>

#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(MoverTimed, Mover);

namespace {

class CallMoverSetSpeed : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverSetSpeed)
public:
  RuntimeClass* targetClass() override { return &MoverTimed::classRecord; }
  explicit CallMoverSetSpeed(QovBase* object = nullptr, float s = 0.0f, bool bRate = false)
      : WeaponsCall(object), speed(s), bSpeedIsRate(bRate) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(speed);
    p.doBool(bSpeedIsRate);
  }
  void execute() override { static_cast<MoverTimed*>(target)->local_setSpeed(speed, bSpeedIsRate); }
  float speed;
  bool bSpeedIsRate;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverSetSpeed, WeaponsCall);

}  // namespace

void MoverTimed::setSpeed(float newSpeed, bool bRate) { CallMoverSetSpeed(this, newSpeed, bRate).call(); }

// The arc and line calls use this setter too, so that one call carries both speed and shape.
void MoverTimed::local_setSpeed(float newSpeed, bool bRate) {
  speed = newSpeed;
  bSpeedIsRate = bRate;
}

// A speed of 50 over a length of 200 gives 0.25, a run of four seconds.
void MoverTimed::startRate(float length) { rate = bSpeedIsRate ? speed : speed / length; }

void MoverTimed::tick(double time, double dt) {
  // The blend ends must be captured before progress leaves 0, since the ramp below needs them.
  Mover::tick(time, dt);
  // A zero-length move gives an infinite (or undefined) rate: it completes at once instead of
  // turning progress into NaN when dt is 0.
  progress = std::isfinite(rate) ? progress + rate * static_cast<float>(dt) : 1.0f;
  // Stopping at exactly 1 makes the weight end on blendEnd instead of passing it.
  if (progress > 1.0f) progress = 1.0f;
  blend = blendStart + (blendEnd - blendStart) * progress;
}

void MoverTimed::netReplicate(Packet& packet) {
  Mover::netReplicate(packet);
  packet.doBool(bSpeedIsRate);
  packet.doFloat(speed);
  packet.doFloat(rate);
}
