/*
 * Holds the two ends of an angle and gives the point between them for any t, with the curves taken
 * from InterpolatedValue's static functions. setAngles picks the turn of each end, so that
 * evaluate can treat the pair as plain numbers and wrap only the result.
 */
#include "engine/InterpolatedAngle.h"

#include "engine/Easing.h"
#include "engine/ErrorManager.h"
#include "engine/InterpolatedValue.h"
#include "net/Packet.h"

InterpolatedAngle::InterpolatedAngle(int type_, bool bClamp_) : type(type_), bClamp(bClamp_) {}

InterpolatedAngle::~InterpolatedAngle() = default;

void InterpolatedAngle::setAngles(float newFrom, float newTo, bool bNormalize) {
  if (!bNormalize) {
    from = shiftAngleNear(newFrom, from);
    to = shiftAngleNear(newTo, to);
    return;
  }
  newFrom = wrapAngle(newFrom);
  newTo = wrapAngle(newTo);
  // Ends over half a turn apart are closed up by moving from: 6.0 to 0.5 becomes about -0.283 to
  // 0.5, so halfway gives about 0.108.
  if (newTo - newFrom > EASE_PI)
    newFrom += EASE_TWO_PI;
  else if (newFrom - newTo > EASE_PI)
    newFrom -= EASE_TWO_PI;
  from = newFrom;
  to = newTo;
}

float InterpolatedAngle::evaluate(float t) const {
  float angle = bClamp ? InterpolatedValue::interpolateClamped(type, from, to, t)
                       : InterpolatedValue::interpolate(type, from, to, t);
  return wrapAngle(angle);
}

void InterpolatedAngle::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  packet.doFloat(from);
  packet.doFloat(to);
}

void InterpolatedAngle::addPropertiesTo(PropertyContainer*) { QOV_ERROR("Unimplemented."); }
