#include "engine/BezierSegment.h"

#include <cmath>

#include "engine/Easing.h"

namespace {
constexpr float DIRECTION_PROBE = 0.0078125f;  // 1/128
}

BezierSegment::BezierSegment(const Vec3& p0_, const Vec3& c0_, const Vec3& p1_, const Vec3& c1_)
    : p0(p0_), c0(c0_), p1(p1_), c1(c1_) {
  buildDirections();
}

BezierSegment::~BezierSegment() = default;

void BezierSegment::buildDirections() {
  length = 0.0f;
  directions.clear();
  directions.reserve(size_t(sampleCount));
  Vec3 previous = p0;
  int n = sampleCount;
  for (int i = 0; i < n; i++) {
    float step;
    if (i < n - 1) {
      float t = float(i) / float(n - 1);
      Vec3 p, q;
      Vec3::cubicBezier(p, p0, c0, p1, c1, t);
      Vec3::cubicBezier(q, p0, c0, p1, c1, t + DIRECTION_PROBE);
      directions.push_back(std::atan2(q.y - p.y, q.x - p.x));
      step = previous.distance(p);
      previous = p;
    } else {
      Vec3 chord = p1 - previous;
      directions.push_back(c1 == Vec3() ? std::atan2(chord.y, chord.x) : std::atan2(c1.y, c1.x));
      step = previous.distance(p1);
    }
    length += step;
  }
}

float BezierSegment::directionAt(float u) const {
  if (u < 0.0f) u = 0.0f;
  if (u > 1.0f) u = 1.0f;
  int n = sampleCount;
  float scaled = u * float(n - 1);
  int i = int(scaled);
  if (i >= n - 1) return directions.back();
  float f = std::fmod(scaled, 1.0f);
  return lerpAngle(directions[size_t(i)], directions[size_t(i) + 1], f);
}
