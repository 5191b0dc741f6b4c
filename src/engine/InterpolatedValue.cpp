/*
 * Animates one number by advancing progress on each tick and recomputing value from from, to and
 * that progress. moveTo restarts progress at the current value, changeTarget bends the running
 * move, and set collapses both ends onto one number. The static functions hold no state and also
 * serve the other interpolated classes.
 */
#include "engine/InterpolatedValue.h"

#include "engine/Easing.h"
#include "engine/ErrorManager.h"
#include "net/Packet.h"

InterpolatedValue::InterpolatedValue(int type_, float speed_, bool bClamp_, bool bWrap_)
    : speed(speed_), bWrap(bWrap_ ? 1.0f : 0.0f), type(type_), bClamp(bClamp_) {}

InterpolatedValue::~InterpolatedValue() = default;

float InterpolatedValue::interpolate(int type, float from, float to, float t) {
  float c = 0.0f;
  if (!easeScalar(type, t, c)) QOV_ERROR("Unknown InterpolatedValue type");
  return from + (to - from) * c;
}

float InterpolatedValue::interpolateClamped(int type, float from, float to, float t) {
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return interpolate(type, from, to, t);
}

void InterpolatedValue::moveTo(float target, float newSpeed) {
  if (newSpeed > 0.0f) speed = newSpeed;
  from = value;
  if (bWrap != 0.0f) {
    target = wrapAngle(target);
    float d = target - value;
    // With value 6.0 and target 0.5, d is -5.5, so the target becomes about 6.783 and the move
    // crosses the full turn instead of running back.
    if (d > EASE_PI)
      target -= EASE_TWO_PI;
    else if (d < -EASE_PI)
      target += EASE_TWO_PI;
  }
  to = target;
  progress = 0.0f;
}

void InterpolatedValue::changeTarget(float target) {
  // from and progress stay, so the next tick applies the new end at the progress already reached.
  to = bWrap != 0.0f ? shiftAngleNear(target, to) : target;
}

void InterpolatedValue::set(float v) {
  if (bWrap != 0.0f) v = wrapAngle(v);
  value = from = to = v;
  progress = 0.0f;
}

void InterpolatedValue::tick(double time, double dt) {
  // speed is progress per unit of dt: speed 2 and dt 0.25 add 0.5, half a move.
  progress += speed * float(dt);
  if (bWrap != 0.0f && progress >= 1.0f) to = wrapAngle(to);
  if (bClamp) {
    if (progress < 0.0f) progress = 0.0f;
    if (progress > 1.0f) progress = 1.0f;
  }
  value = interpolate(type, from, to, progress);
}

void InterpolatedValue::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  // value is not sent; the next tick derives it from these fields.
  packet.doFloat(speed);
  packet.doFloat(from);
  packet.doFloat(to);
  packet.doFloat(progress);
}

void InterpolatedValue::netReplicateWithType(Packet& packet) {
  netReplicate(packet);
  packet.doInt(type);
}

void InterpolatedValue::addPropertiesTo(PropertyContainer*) { QOV_ERROR("Unimplemented."); }
