/*
 * Checks cubic curve segments and the path that chains them, from single-segment geometry to
 * replication through a packet. The first point added to a path is only held as pending, and each
 * later point closes a segment that starts where the previous one ended. Evaluation takes a
 * distance along the path, finds the segment that contains it and converts the rest into a
 * fraction of that segment. Replication uses one method for writing and reading, so the packet
 * must be rewound between the two.
 */
#include "engine/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Easing.h"
#include "net/Packet.h"
#include "support/TestEngine.h"

namespace {

class BezierPathTest : public ::testing::Test {
protected:
  TestEngine engine;

  // (0,0) -> (70,0) straight, then a quarter turn up to (70,70).
  void buildLShape(BezierPath& path) {
    path.addPoint(Vec3(0, 0, 0), Vec3(10, 0, 0));
    path.addPoint(Vec3(70, 0, 0), Vec3(10, 0, 0));
    path.addPoint(Vec3(140, 70, 0), Vec3(0, 40, 0));
  }
};

TEST_F(BezierPathTest, StraightSegmentHasItsLengthAndFlatDirections) {
  BezierSegment segment(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(70, 0, 0), Vec3(10, 0, 0));
  EXPECT_NEAR(segment.length, 70.0f, 1e-4f);
  // The eight directions are samples at the fractions 0, 1/7, 2/7 and so on up to 1, which is
  // where the sevenths in the next test come from.
  ASSERT_EQ(segment.directions.size(), 8u);
  for (float d : segment.directions) EXPECT_FLOAT_EQ(d, 0.0f);
  EXPECT_FLOAT_EQ(segment.directionAt(0.5f), 0.0f);
}

TEST_F(BezierPathTest, DirectionsFollowTheCurveAndTheEndChord) {
  BezierSegment turn(Vec3(0, 0, 0), Vec3(30, 0, 0), Vec3(60, 60, 0), Vec3(0, 30, 0));
  EXPECT_NEAR(turn.directions.front(), 0.0f, 0.05f);
  // The last direction is the angle of the end tangent itself. The tangents are offsets from their
  // points, not positions.
  EXPECT_FLOAT_EQ(turn.directions.back(), std::atan2(30.0f, 0.0f));
  // Fractions outside 0 to 1 are clamped to the end samples.
  EXPECT_FLOAT_EQ(turn.directionAt(-1.0f), turn.directions.front());
  EXPECT_FLOAT_EQ(turn.directionAt(2.0f), turn.directions.back());
  // 0.5/7 lies half way between the first two samples, so linear interpolation gives their mean.
  EXPECT_NEAR(turn.directionAt(0.5f / 7.0f), 0.5f * (turn.directions[0] + turn.directions[1]), 1e-5f);
  // The straight chord from (0, 0) to (60, 60) measures about 84.85, and a bent curve must be
  // longer.
  EXPECT_GT(turn.length, std::sqrt(2.0f) * 60.0f);

  // A zero end tangent has no angle, so the last direction is taken from the chord between the
  // sample at 6/7 and the end point.
  BezierSegment noEndTangent(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(50, 50, 0), Vec3(0, 0, 0));
  Vec3 lastSample;
  Vec3::cubicBezier(lastSample, noEndTangent.p0, noEndTangent.c0, noEndTangent.p1, noEndTangent.c1,
                    6.0f / 7.0f);
  EXPECT_FLOAT_EQ(noEndTangent.directions.back(),
                  std::atan2(50.0f - lastSample.y, 50.0f - lastSample.x));
}

TEST_F(BezierPathTest, PointsBuildSegmentsSharingTheirJoints) {
  BezierPath path;
  path.addPoint(Vec3(0, 0, 0), Vec3(10, 0, 0));
  EXPECT_EQ(path.segments.countChildren(), 0u);
  // One point gives no segment yet: a search returns null, and evaluating the path is a fatal
  // error, not a default position.
  EXPECT_TRUE(path.bStartPending);
  EXPECT_EQ(path.findSegment(5.0f, nullptr), nullptr);
  Vec3 out;
  EXPECT_THROW(path.evaluate(out, 0.0f, nullptr), FatalError);

  path.addPoint(Vec3(70, 0, 0), Vec3(10, 0, 0));
  path.addPoint(Vec3(140, 70, 0), Vec3(0, 40, 0));
  ASSERT_EQ(path.segments.countChildren(), 2u);
  auto* first = static_cast<BezierSegment*>(path.segments.firstChild);
  auto* second = static_cast<BezierSegment*>(path.segments.lastChild);
  // Neighbours share both the point and its tangent, so the direction does not jump at a joint.
  EXPECT_EQ(second->p0, first->p1);
  EXPECT_EQ(second->c0, first->c1);
  EXPECT_FLOAT_EQ(path.totalLength, first->length + second->length);
}

TEST_F(BezierPathTest, EvaluatesByDistanceClampedOrLooped) {
  BezierPath path;
  buildLShape(path);
  Vec3 out;
  // The angle starts at 1 so that the 0 expected below shows it was written.
  float angle = 1.0f;
  EXPECT_EQ(path.evaluate(out, -10.0f, &angle), Vec3(0, 0, 0));
  EXPECT_FLOAT_EQ(angle, 0.0f);
  EXPECT_EQ(path.evaluate(out, path.totalLength + 10.0f, &angle), Vec3(140, 70, 0));
  EXPECT_FLOAT_EQ(angle, std::atan2(40.0f, 0.0f));
  path.evaluate(out, 35.0f, nullptr);
  EXPECT_NEAR(out.x, 35.0f, 1e-3f);
  EXPECT_NEAR(out.y, 0.0f, 1e-4f);
  float u = 0.0f;
  EXPECT_EQ(path.findSegment(35.0f, &u), path.segments.firstChild);
  // The first segment is 70 long with equal tangents at its ends, so a distance of 35 falls at
  // fraction 0.5 and at x = 35.
  EXPECT_NEAR(u, 0.5f, 1e-5f);

  Vec3 end;
  path.evaluateNormalized(end, 1.0f, nullptr);
  EXPECT_EQ(end, Vec3(140, 70, 0));

  // With looping on, a distance past the end wraps: totalLength + 5 must land where 5 does, apart
  // from float rounding.
  path.bLoop = 1;
  Vec3 looped, direct;
  path.evaluate(looped, path.totalLength + 5.0f, nullptr);
  path.evaluate(direct, 5.0f, nullptr);
  EXPECT_NEAR(looped.x, direct.x, 1e-3f);
  EXPECT_NEAR(looped.y, direct.y, 1e-3f);
  // Every ordered comparison with NaN is false, so range checks cannot be relied on to catch it.
  path.evaluate(out, NAN, &angle);  // no loop forever, an end point
  EXPECT_EQ(out, Vec3(140, 70, 0));
}

TEST_F(BezierPathTest, ReplicatesFlatAndAppends) {
  BezierPath path;
  path.addPoint(Vec3(0, 0, 5), Vec3(10, 0, 1));
  path.addPoint(Vec3(70, 0, 5), Vec3(10, 0, 1));
  path.addPoint(Vec3(140, 70, 5), Vec3(0, 40, 1));
  path.bLoop = 1;
  Packet packet;
  path.netReplicate(packet);
  // Writing must leave the source path unchanged.
  EXPECT_EQ(path.segments.countChildren(), 2u);
  packet.rewindToRead();

  BezierPath copy;
  copy.netReplicate(packet);
  EXPECT_FALSE(packet.hasError());
  EXPECT_TRUE(copy.bLoop);
  ASSERT_EQ(copy.segments.countChildren(), 2u);
  for (BasicLink* node = copy.segments.firstChild; node; node = node->next) {
    auto* segment = static_cast<BezierSegment*>(node);
    // The source points have z = 5 and tangents z = 1, but only x and y travel, so the copy reads
    // zeros.
    EXPECT_EQ(segment->p0.z, 0.0f);
    EXPECT_EQ(segment->c0.z, 0.0f);
    EXPECT_EQ(segment->p1.z, 0.0f);
    EXPECT_EQ(segment->c1.z, 0.0f);
  }
  auto* second = static_cast<BezierSegment*>(copy.segments.lastChild);
  EXPECT_EQ(second->p1, Vec3(140, 70, 0));
  EXPECT_EQ(second->c1, Vec3(0, 40, 0));
  EXPECT_NEAR(copy.totalLength, path.totalLength, path.totalLength / 512.0f);  // 16-bit float
}

TEST_F(BezierPathTest, HostileSegmentCountStopsAtTheEndOfTheData) {
  Packet packet;
  bool loop = false;
  float length = 100.0f;
  int32_t count = 0x7FFFFFFF;
  // The header is written by hand in the order in which netReplicate reads it: loop flag, length,
  // segment count. Only six vectors follow, far fewer than the count claims.
  packet.doBool(loop);
  packet.doFloat(length);
  packet.doInt(count);
  for (int i = 0; i < 6; i++) {
    Vec3 v(float(i), 1.0f, 0.0f);
    packet.doVector2(v);
  }
  packet.rewindToRead();
  BezierPath copy;
  copy.netReplicate(packet);
  EXPECT_EQ(copy.segments.countChildren(), 2u);  // p0 c0 p1 c1, then p1 c1; nothing more
  // A second read begins with the data used up, so it must add nothing to the two segments already
  // there.
  copy.netReplicate(packet);
  EXPECT_EQ(copy.segments.countChildren(), 2u);
}

}  // namespace
