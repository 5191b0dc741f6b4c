/*
 * Moves the controller's state around a circle. The replicated call stores speed, centre, sweep
 * and direction; the first tick at progress 0 derives radius, angles and rate from where the
 * controller then stands, and later ticks only turn progress into a point on the circle.
 */
#include "enemies/MoverArc.h"

#include <cmath>
#include <cstring>

#include "enemies/MotionController.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(MoverArc, MoverTimed);

namespace {

constexpr float HALF_PI = 1.5707964f;

class CallMoverSetArc : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverSetArc)
public:
  RuntimeClass* targetClass() override { return &MoverArc::classRecord; }
  explicit CallMoverSetArc(QovBase* object = nullptr, float s = 0.0f, bool bRate = false, const Vec3& c = {},
                           float sw = 0.0f, bool bCw = false)
      : WeaponsCall(object), speed(s), bSpeedIsRate(bRate), centre(c), sweep(sw), bClockwise(bCw) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(speed);
    p.doBool(bSpeedIsRate);
    p.doVector2(centre);
    // The sweep travels as the raw little-endian IEEE float.
    uint32_t bits = 0;
    // The bits are copied back after the packet call so that a value the packet puts into them
    // reaches sweep.
    std::memcpy(&bits, &sweep, 4);
    p.doRawDWORD(bits);
    std::memcpy(&sweep, &bits, 4);
    p.doBool(bClockwise);
  }
  void execute() override {
    auto* arc = static_cast<MoverArc*>(target);
    // This already runs inside a replicated call, so the local setter is used; setSpeed would
    // issue a second call.
    arc->local_setSpeed(speed, bSpeedIsRate);
    arc->centre = centre;
    arc->sweep = sweep;
    arc->bClockwise = bClockwise;
  }
  float speed;
  bool bSpeedIsRate;
  Vec3 centre;
  float sweep;
  bool bClockwise;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverSetArc, WeaponsCall);

}  // namespace

void MoverArc::setArc(float newSpeed, bool bRate, const Vec3& newCentre, float newSweep, bool bCw) {
  CallMoverSetArc(this, newSpeed, bRate, newCentre, newSweep, bCw).call();
}

void MoverArc::tick(double time, double dt) {
  MotionController* owner = controller();
  if (progress == 0.0f && owner) {
    Vec3 d = owner->statePosition - centre;
    startAngle = std::atan2(d.y, d.x);
    endAngle = bClockwise ? startAngle - sweep : startAngle + sweep;
    radius = d.length();
    // The rate must be ready before MoverTimed::tick uses it. With radius 10 and a sweep of 1.57
    // the arc is 15.7 units long, so a speed of 5 units per second gives a rate of about 0.32.
    startRate(radius * sweep);
  }
  MoverTimed::tick(time, dt);
  float a = startAngle + (endAngle - startAngle) * progress;
  position = Vec3(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z);
  // The heading is the circle's tangent: at angle 0 it is +pi/2 when turning counter-clockwise and
  // -pi/2 when clockwise.
  rotation = bClockwise ? a - HALF_PI : a + HALF_PI;
}

void MoverArc::netReplicate(Packet& packet) {
  MoverTimed::netReplicate(packet);
  packet.doVector2(centre);
  packet.doFloat(sweep);
  packet.doBool(bClockwise);
  packet.doFloat(radius);
  packet.doFloat(startAngle);
  packet.doFloat(endAngle);
}

void MoverArc::render() { drawDebugLine(centre, position); }
