#pragma once
// An angle pair eased on demand: evaluate(t) runs scalar curve `type` from `from` to `to` and
// wraps the result into [0, 2pi). Has no tick of its own.
#include <cstdint>

#include "engine/QovBase.h"

class InterpolatedAngle : public QovBase {
public:
  InterpolatedAngle(int type, bool bClamp);
  ~InterpolatedAngle() override;

  // Without bNormalize each angle is moved by whole turns to lie within pi of the one it
  // replaces; with it both are wrapped and `from` is shifted so the pair runs the short way.
  void setAngles(float newFrom, float newTo, bool bNormalize);
  float evaluate(float t) const;

  void netReplicate(Packet& packet) override;  // QovBase's, then from and to
  void addPropertiesTo(PropertyContainer* container) override;  // never listed: fatal

  int32_t type;
  uint8_t bClamp;
  float from = 0.0f;
  float to = 0.0f;
};
