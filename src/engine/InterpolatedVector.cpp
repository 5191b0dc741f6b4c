/*
 * Moves a point along a straight line by running one curve with a shared progress over x, y and z.
 * moveTo starts from the current value, and tick alone advances it.
 */
#include "engine/InterpolatedVector.h"

#include "engine/ErrorManager.h"
#include "engine/InterpolatedValue.h"
#include "net/Packet.h"

InterpolatedVector::InterpolatedVector(int type_, float speed_, bool bClamp_)
    : speed(speed_), type(type_), bClamp(bClamp_) {}

InterpolatedVector::~InterpolatedVector() = default;

void InterpolatedVector::moveTo(const Vec3& target) {
  from = value;
  to = target;
  progress = 0.0f;
}

void InterpolatedVector::set(const Vec3& v) {
  value = to = from = v;
  progress = 0.0f;
}

void InterpolatedVector::tick(double time, double dt) {
  progress += speed * float(dt);
  // Clamping applies to the t handed to the curve; progress itself keeps growing past 1.
  auto curve = bClamp ? &InterpolatedValue::interpolateClamped : &InterpolatedValue::interpolate;
  value.x = curve(type, from.x, to.x, progress);
  value.y = curve(type, from.y, to.y, progress);
  value.z = curve(type, from.z, to.z, progress);
}

void InterpolatedVector::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  // speed and type are not sent, so both ends must already agree on them.
  packet.doFloat(from.x);
  packet.doFloat(from.y);
  from.z = 0.0f;
  packet.doFloat(to.x);
  packet.doFloat(to.y);
  to.z = 0.0f;
  packet.doFloat(progress);
}

void InterpolatedVector::addPropertiesTo(PropertyContainer*) { QOV_ERROR("Unimplemented."); }
