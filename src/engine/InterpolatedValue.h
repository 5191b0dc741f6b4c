#pragma once
// A number that moves towards a target along one of the scalar easing curves (0..8), ticked as
// a child of the object it animates. With bWrap the value is an angle and moves the short way.
#include <cstdint>

#include "engine/QovBase.h"

class InterpolatedValue : public QovBase {
public:
  InterpolatedValue(int type, float speed, bool bClamp, bool bWrap = false);
  ~InterpolatedValue() override;

  // from + (to - from) * c(t) for any t (curves extrapolate); unknown type: fatal.
  static float interpolate(int type, float from, float to, float t);
  // t held within [0, 1] first.
  static float interpolateClamped(int type, float from, float to, float t);

  // A speed above 0 replaces `speed`. Starts a move from the current value.
  void moveTo(float target, float newSpeed = 0.0f);
  // Changes the end of the running move (with bWrap, to the equivalent nearest the old end).
  void changeTarget(float target);
  // Ends any move at v.
  void set(float v);

  // Replaces the QovBase tick: neither the state nor children are ticked.
  void tick(double time, double dt) override;
  // QovBase's, then speed, from, to, progress as 16-bit floats.
  void netReplicate(Packet& packet) override;
  void addPropertiesTo(PropertyContainer* container) override;  // never listed: fatal
  // netReplicate, then the curve type.
  virtual void netReplicateWithType(Packet& packet);

  float value = 0.0f;
  float speed;
  float bWrap;  // non-zero: an angle
  int32_t type;
  uint8_t bClamp;
  float from = 0.0f;
  float to = 0.0f;
  float progress = 0.0f;
};
