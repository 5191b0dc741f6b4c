#pragma once
// A smooth path of cubic segments added point by point, evaluated by distance along it (the
// sum of the segments' polyline lengths). Consecutive segments share end point and tangent.
#include <cstdint>

#include "engine/BezierSegment.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class BezierPath : public QovBase {
public:
  BezierPath();
  ~BezierPath() override;

  // Debug drawing: every segment, then a marker travelling at 64 units per second.
  void render() override;

  // The first point waits for the second; each later point appends a segment.
  void addPoint(const Vec3& point, const Vec3& tangent);
  // The segment at path parameter s (clamped, or wrapped with bLoop) and the fraction of its
  // length there; the last segment with 1.0 past the end, null without segments.
  BezierSegment* findSegment(float s, float* localParameter) const;
  // Point (and direction of travel) at path parameter s; fatal without segments.
  Vec3& evaluate(Vec3& out, float s, float* angle) const;
  Vec3& evaluateNormalized(Vec3& out, float u, float* angle) const;

  // bLoop, totalLength, then the points and tangents (x, y) of the segments. Reading appends
  // segments and stops where the data ends.
  void netReplicate(Packet& packet) override;

  float totalLength = 0.0f;
  QovBase segments;  // children: the segments in path order
  uint8_t bLoop = 0;
  uint8_t bStartPending = 0;
  Vec3 startPoint;
  Vec3 startTangent;

private:
  void appendSegment(BezierSegment* segment);
  BezierSegment* lastSegment() const;
};
