#pragma once
// A 3-vector that moves towards a target along one scalar easing curve per component.
#include <cstdint>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class InterpolatedVector : public QovBase {
public:
  InterpolatedVector(int type, float speed, bool bClamp);
  ~InterpolatedVector() override;

  void moveTo(const Vec3& target);  // keeps the speed
  void set(const Vec3& v);          // ends any move

  void tick(double time, double dt) override;
  // QovBase's, then from and to as x, y (z becomes 0 on both sides) and progress.
  void netReplicate(Packet& packet) override;
  void addPropertiesTo(PropertyContainer* container) override;  // never listed: fatal

  Vec3 value;
  float speed;
  int32_t type;
  uint8_t bClamp;
  Vec3 from;
  Vec3 to;
  float progress = 0.0f;
};
