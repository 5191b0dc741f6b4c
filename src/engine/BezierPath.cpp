/*
 * Chains cubic segments and finds positions on them by distance. Points added one at a time become
 * segments, whose lengths add up to totalLength. A lookup turns a distance into a segment and a
 * fraction of it, which evaluation feeds to the cubic and to the segment's direction table.
 * Replication sends the points and rebuilds the segments on the reading side.
 */
#include "engine/BezierPath.h"

#include <cmath>

#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "net/Packet.h"

void drawBezierMarker(const Vec3& from, float angle, uint32_t nearColor, uint32_t farColor);

BezierPath::BezierPath() = default;

BezierPath::~BezierPath() = default;

BezierSegment* BezierPath::lastSegment() const {
  return static_cast<BezierSegment*>(segments.lastChild);
}

void BezierPath::appendSegment(BezierSegment* segment) {
  segments.appendChild(segment);
  totalLength += segment->length;
}

// Points A, B and C give two segments: A is only remembered, B creates A-B, and C creates B-C from
// the end point and tangent of the last segment.
void BezierPath::addPoint(const Vec3& point, const Vec3& tangent) {
  if (bStartPending) {
    bStartPending = 0;
    appendSegment(new BezierSegment(startPoint, startTangent, point, tangent));
  } else if (!segments.firstChild) {
    startPoint = point;
    startTangent = tangent;
    bStartPending = 1;
  } else {
    BezierSegment* last = lastSegment();
    appendSegment(new BezierSegment(last->p1, last->c1, point, tangent));
  }
}

BezierSegment* BezierPath::findSegment(float s, float* localParameter) const {
  if (bLoop) {
    s = std::fmod(s, totalLength);
  } else {
    if (s < 0.0f) s = 0.0f;
    if (s > totalLength) s = totalLength;
  }
  float runningTotal = 0.0f;
  for (BasicLinkIterator it(const_cast<QovBase*>(&segments)); !it.bEnd; it.next()) {
    BezierSegment* segment = static_cast<BezierSegment*>(it.current);
    runningTotal += segment->length;
    // With lengths 100 and 50, s = 120 passes the first segment and gives 1 - (150 - 120) / 50 =
    // 0.4 in the second. The strict comparison puts s = 100 at the start of the second. For s of 0
    // or more it also skips segments of zero length, so the division stays valid.
    if (s < runningTotal) {
      if (localParameter) *localParameter = 1.0f - (runningTotal - s) / segment->length;
      return segment;
    }
  }
  if (localParameter) *localParameter = 1.0f;
  return lastSegment();
}

Vec3& BezierPath::evaluate(Vec3& out, float s, float* angle) const {
  if (!segments.firstChild)
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                        "Assertion failed.", "!segments.isEmpty()", QOV_FUNCTION,
                        extractFileName(__FILE__).c_str(), __LINE__);
  float u = 1.0f;
  BezierSegment* segment = findSegment(s, &u);
  if (angle) *angle = segment->directionAt(u);
  // The fraction of length serves directly as the curve parameter, so speed within a segment is
  // only roughly even.
  return Vec3::cubicBezier(out, segment->p0, segment->c0, segment->p1, segment->c1, u);
}

Vec3& BezierPath::evaluateNormalized(Vec3& out, float u, float* angle) const {
  return evaluate(out, u * totalLength, angle);
}

void BezierPath::netReplicate(Packet& packet) {
  bool loop = bLoop != 0;
  packet.doBool(loop);
  bLoop = loop;
  packet.doFloat(totalLength);
  if (packet.bWriting) {
    int32_t count = int32_t(segments.countChildren());
    packet.doInt(count);
    for (BasicLinkIterator it(&segments); !it.bEnd; it.next()) {
      BezierSegment* segment = static_cast<BezierSegment*>(it.current);
      Vec3 points[4] = {segment->p0, segment->c0, segment->p1, segment->c1};
      // Later segments omit their start, which equals the previous end: three segments send 4 + 2
      // + 2 = 8 vectors.
      for (int i = segment->prev ? 2 : 0; i < 4; i++) packet.doVector2(points[i]);
    }
    return;
  }
  int32_t count = 0;
  packet.doInt(count);
  Vec3 p0, c0;
  BezierSegment* previous = nullptr;
  // The received count is only an upper limit; missing data or a packet error ends the loop
  // sooner.
  for (int32_t k = 0; k < count && packet.hasMoreData() && !packet.hasError(); k++) {
    if (previous) {
      p0 = previous->p1;
      c0 = previous->c1;
    } else {
      packet.doVector2(p0);
      packet.doVector2(c0);
    }
    Vec3 p1, c1;
    packet.doVector2(p1);
    packet.doVector2(c1);
    if (packet.hasError()) break;
    previous = new BezierSegment(p0, c0, p1, c1);
    // Appended directly, not through appendSegment, because totalLength was already read and would
    // be counted twice.
    segments.appendChild(previous);
  }
}

void BezierPath::render() {
  segments.render();
  // evaluate treats an empty path as a fatal error, so the marker is left out.
  if (!segments.firstChild) return;
  Vec3 at;
  float angle = 0.0f;
  evaluate(at, static_cast<float>(qov->getTime() * 64.0), &angle);
  drawBezierMarker(at, angle, 0xFF004040, 0xFF00FFFF);
}
