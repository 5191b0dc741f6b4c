#pragma once
// One cubic piece of a BezierPath: control points p0, p0 + c0, p1 - c1, p1, with its polyline
// length and the direction of travel at eight samples.
#include <cstdint>
#include <vector>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class BezierSegment : public QovBase {
public:
  BezierSegment(const Vec3& p0, const Vec3& c0, const Vec3& p1, const Vec3& c1);
  ~BezierSegment() override;

  // Debug drawing: the curve, both tangents and a direction marker.
  void render() override;

  // Direction angle at local parameter u (clamped to [0, 1]), between the two nearest samples.
  float directionAt(float u) const;

  float length = 0.0f;
  Vec3 p0;
  Vec3 c0;
  Vec3 p1;
  Vec3 c1;
  int32_t sampleCount = 8;
  std::vector<float> directions;

private:
  void buildDirections();
};
