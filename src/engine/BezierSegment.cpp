/*
 * Turns four control vectors into a measured cubic piece. The constructor samples the curve once
 * for its length and a table of directions, and later direction queries interpolate in that table.
 * Changing the points or sampleCount afterwards leaves both results outdated, as nothing else
 * rebuilds them.
 */
#include "engine/BezierSegment.h"

#include <cmath>

#include "engine/Easing.h"
#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"

namespace {
// Step in curve parameter between the two points from which a direction is measured.
constexpr float DIRECTION_PROBE = 0.0078125f;  // 1/128
}

BezierSegment::BezierSegment(const Vec3& p0_, const Vec3& c0_, const Vec3& p1_, const Vec3& c1_)
    : p0(p0_), c0(c0_), p1(p1_), c1(c1_) {
  buildDirections();
}

BezierSegment::~BezierSegment() = default;

// With eight samples, t runs over 0, 1/7 .. 6/7 and the end point. The length is the sum of the
// seven chords between them, so a bent curve measures slightly short.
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
      // Measuring between two nearby points gives a direction even at a start whose tangent c0 is
      // zero.
      Vec3::cubicBezier(q, p0, c0, p1, c1, t + DIRECTION_PROBE);
      directions.push_back(std::atan2(q.y - p.y, q.x - p.x));
      step = previous.distance(p);
      previous = p;
    } else {
      Vec3 chord = p1 - previous;
      // The end uses its tangent directly, or the last chord when that tangent is zero and has no
      // direction.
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
  // u = 0.5 scales to 3.5, halfway between samples 3 and 4. At u = 1 the index is 7 and has no
  // successor, so the last sample is returned here.
  if (i >= n - 1) return directions.back();
  float f = std::fmod(scaled, 1.0f);
  return lerpAngle(directions[size_t(i)], directions[size_t(i) + 1], f);
}

namespace {

// A line from `from` along angle over `length` units, coloured from `near` to `far`.
void drawMarker(const Vec3& from, float angle, uint32_t nearColor, uint32_t farColor) {
  VertexBuffer line(2);
  line.pVertexArray[0] = Vertex{from.x, from.y, from.z, nearColor, 0, 0};
  line.pVertexArray[1] = Vertex{from.x + std::cos(angle) * 64, from.y + std::sin(angle) * 64, from.z, farColor, 0, 0};
  line.update();
  line.draw(nullptr, VertexBuffer::LINELIST, 0, -1);
}

}  // namespace

// Gives BezierPath access to drawMarker, which is local to this source.
void drawBezierMarker(const Vec3& from, float angle, uint32_t nearColor, uint32_t farColor) {
  drawMarker(from, angle, nearColor, farColor);
}

void BezierSegment::render() {
  qov->pQovGraphics->resetWorldTransform();
  VertexBuffer curve(32);
  for (int i = 0; i < 32; i++) {
    Vec3 p;
    // Dividing by 31 puts the last of the 32 vertices exactly on p1.
    Vec3::cubicBezier(p, p0, c0, p1, c1, i / 31.0f);
    curve.pVertexArray[i] = Vertex{p.x, p.y, p.z, 0xFFFF0000, 0, 0};
  }
  curve.update();
  curve.draw(nullptr, VertexBuffer::LINESTRIP, 0, -1);
  VertexBuffer tangents(4);
  const Vec3 ends[4] = {p0, p0 + c0, p1, p1 + c1};
  for (int i = 0; i < 4; i++)
    tangents.pVertexArray[i] = Vertex{ends[i].x, ends[i].y, ends[i].z, i % 2 ? 0xFF00FF00u : 0xFF004000u, 0, 0};
  tangents.update();
  tangents.draw(nullptr, VertexBuffer::LINELIST, 0, -1);
  // The marker crosses the segment once per second, whatever its length.
  float u = static_cast<float>(std::fmod(qov->getTime(), 1.0));
  Vec3 at;
  Vec3::cubicBezier(at, p0, c0, p1, c1, u);
  drawMarker(at, directionAt(u), 0xFF004000, 0xFF00FF00);
}
