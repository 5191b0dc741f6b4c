/*
 * Holds the controller's position and turns its heading at a constant rate. The replicated call
 * sets angle and rate, and each tick integrates and wraps the angle. Progress is not advanced
 * here, so while it stays 0 Mover::tick captures the blend again on every tick.
 */
#include "enemies/MoverSpin.h"

#include <cmath>

#include "enemies/MotionController.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(MoverSpin, Mover);

namespace {

constexpr float TWO_PI = 6.2831855f;

class CallMoverSetSpin : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverSetSpin)
public:
  RuntimeClass* targetClass() override { return &MoverSpin::classRecord; }
  explicit CallMoverSetSpin(QovBase* object = nullptr, float a = 0.0f, float s = 0.0f)
      : WeaponsCall(object), angle(a), spin(s) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(angle);
    p.doFloat(spin);
  }
  void execute() override {
    auto* mover = static_cast<MoverSpin*>(target);
    // The angle is stored unwrapped; the next tick brings it into range.
    mover->rotation = angle;
    mover->spin = spin;
  }
  float angle;
  float spin;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverSetSpin, WeaponsCall);

}  // namespace

void MoverSpin::setSpin(float angle, float newSpin) { CallMoverSetSpin(this, angle, newSpin).call(); }

void MoverSpin::tick(double time, double dt) {
  if (MotionController* owner = controller()) position = owner->statePosition;
  Mover::tick(time, dt);
  // With rotation 6.2, spin 3 and dt 0.1 the sum is 6.5, which the loops below wrap to about
  // 0.217.
  rotation += spin * static_cast<float>(dt);
  // A non-finite rotation would never leave these loops.
  if (!std::isfinite(rotation)) rotation = 0.0f;
  while (rotation < 0.0f) rotation += TWO_PI;
  while (rotation >= TWO_PI) rotation -= TWO_PI;
}

void MoverSpin::netReplicate(Packet& packet) {
  Mover::netReplicate(packet);
  packet.doFloat(spin);
}
