/*
 * Checks how a scalar, a vector and an angle travel from a start to an end. The scalar and the
 * vector hold their own progress: a move sets both ends, each tick adds elapsed time times speed
 * to the progress, and the value is worked out from it. The angle instead computes a position for
 * the progress its caller passes in. Replication uses one call for both directions: the packet is
 * written, rewound and then read by the same method.
 */
#include "engine/InterpolatedValue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Easing.h"
#include "engine/InterpolatedAngle.h"
#include "engine/InterpolatedVector.h"
#include "net/Packet.h"
#include "support/TestEngine.h"

namespace {

class InterpolatedValueTest : public ::testing::Test {
protected:
  TestEngine engine;
};

TEST_F(InterpolatedValueTest, ClampedMoveRestsAtTheTarget) {
  InterpolatedValue v(0, 2.0f, true);
  v.set(10.0f);
  v.moveTo(20.0f);
  // The second argument is the elapsed time: 0.25 at speed 2 gives progress 0.5, so the value is
  // 10 + 0.5 * 10 = 15.
  v.tick(0.0, 0.25);
  EXPECT_FLOAT_EQ(v.value, 15.0f);
  v.tick(0.0, 0.25);
  EXPECT_FLOAT_EQ(v.value, 20.0f);
  v.tick(0.0, 1.0);
  EXPECT_FLOAT_EQ(v.value, 20.0f);
  EXPECT_FLOAT_EQ(v.progress, 1.0f);
}

TEST_F(InterpolatedValueTest, UnclampedMoveOvershootsAndSpeedIsReplacedOnlyWhenPositive) {
  InterpolatedValue v(0, 1.0f, false);
  v.moveTo(4.0f, 2.0f);
  EXPECT_FLOAT_EQ(v.speed, 2.0f);
  // Progress becomes 2, twice the way from 0 to 4, and nothing holds it at the end.
  v.tick(0.0, 1.0);
  EXPECT_FLOAT_EQ(v.value, 8.0f);
  v.moveTo(0.0f, -1.0f);
  EXPECT_FLOAT_EQ(v.speed, 2.0f);
  EXPECT_FLOAT_EQ(v.from, 8.0f);
  // A new target keeps the start and the progress: half the way from 8 to 2 is 5.
  v.changeTarget(2.0f);
  v.tick(0.0, 0.25);
  EXPECT_FLOAT_EQ(v.value, 5.0f);
}

TEST_F(InterpolatedValueTest, WrappedMovesTakeTheShortWay) {
  InterpolatedValue v(0, 1.0f, true, true);
  v.set(0.1f);
  // Going up would take 6.1 and going down about 0.18, so the end is stored below zero instead of
  // being wrapped.
  v.moveTo(6.2f);
  EXPECT_NEAR(v.to, 6.2f - 6.2831855f, 1e-6f);
  v.set(-1.0f);
  EXPECT_FLOAT_EQ(v.value, 6.2831855f - 1.0f);
  v.set(0.0f);
  v.moveTo(3.1415927f);  // exactly pi: the positive way
  EXPECT_FLOAT_EQ(v.to, 3.1415927f);

  v.set(6.0f);
  // The end lies at about 6.783, past a full turn; the changed target is placed on the same turn,
  // so the direction of the move holds.
  v.moveTo(0.5f);  // to 0.5 + 2pi
  v.changeTarget(0.6f);
  EXPECT_FLOAT_EQ(v.to, 0.6f + 6.2831855f);
  v.tick(0.0, 2.0);  // finished: the end comes back into [0, 2pi)
  EXPECT_NEAR(v.to, 0.6f, 1e-5f);
  EXPECT_NEAR(v.value, 0.6f, 1e-5f);
}

TEST_F(InterpolatedValueTest, WrappedValuesSurviveNonFiniteAndHugeInput) {
  InterpolatedValue v(0, 1.0f, true, true);
  v.set(1e30f);
  EXPECT_GE(v.value, 0.0f);
  EXPECT_LT(v.value, 6.2831855f);
  // No result is checked for these two targets: the calls just have to return, which a loop taking
  // off one turn at a time would never do for infinity.
  v.moveTo(INFINITY);
  v.changeTarget(-1e25f);
  v.tick(0.0, 2.0);
  v.set(NAN);
  EXPECT_TRUE(std::isnan(v.value));
}

TEST_F(InterpolatedValueTest, ReplicatesMoveStateAndType) {
  // The copy starts with another type and speed, so both must come out of the packet.
  InterpolatedValue source(5, 0.5f, true), copy(0, 0.0f, true);
  source.set(1.0f);
  source.moveTo(3.0f);
  source.tick(0.0, 0.5);
  Packet packet;
  source.netReplicateWithType(packet);
  packet.rewindToRead();
  copy.netReplicateWithType(packet);
  EXPECT_FALSE(packet.hasError());
  EXPECT_EQ(copy.type, 5);
  EXPECT_FLOAT_EQ(copy.speed, 0.5f);
  EXPECT_FLOAT_EQ(copy.from, 1.0f);
  EXPECT_FLOAT_EQ(copy.to, 3.0f);
  EXPECT_FLOAT_EQ(copy.progress, 0.25f);
  EXPECT_FLOAT_EQ(copy.value, 0.0f);  // value does not travel
}

TEST_F(InterpolatedValueTest, PropertiesAreNeverListed) {
  InterpolatedValue v(0, 1.0f, true);
  InterpolatedVector w(0, 1.0f, true);
  InterpolatedAngle a(0, true);
  EXPECT_THROW(v.addPropertiesTo(nullptr), FatalError);
  EXPECT_THROW(w.addPropertiesTo(nullptr), FatalError);
  EXPECT_THROW(a.addPropertiesTo(nullptr), FatalError);
}

TEST_F(InterpolatedValueTest, VectorTicksEachComponentAndReplicatesFlat) {
  InterpolatedVector v(1, 1.0f, true);
  // z starts and ends at 5, so it stands still during the move but shows clearly when replication
  // drops it to 0.
  v.set(Vec3(0.0f, 10.0f, 5.0f));
  v.moveTo(Vec3(4.0f, 20.0f, 5.0f));
  v.tick(0.0, 0.5);
  EXPECT_EQ(v.value, Vec3(1.0f, 12.5f, 5.0f));  // quadratic ease-in at 0.5
  v.tick(0.0, 1.0);
  EXPECT_EQ(v.value, Vec3(4.0f, 20.0f, 5.0f));
  EXPECT_FLOAT_EQ(v.progress, 1.5f);  // stored unclamped

  InterpolatedVector copy(0, 0.0f, true);
  Packet packet;
  v.netReplicate(packet);
  EXPECT_EQ(v.from.z, 0.0f);  // the writer flattens too
  packet.rewindToRead();
  copy.netReplicate(packet);
  EXPECT_EQ(copy.from, Vec3(0.0f, 10.0f, 0.0f));
  EXPECT_EQ(copy.to, Vec3(4.0f, 20.0f, 0.0f));
  EXPECT_FLOAT_EQ(copy.progress, 1.5f);
}

TEST_F(InterpolatedValueTest, AngleEvaluatesWrappedOnDemand) {
  InterpolatedAngle a(0, true);
  a.setAngles(6.0f, 0.5f, true);  // short way: from 6.0 - 2pi to 0.5
  EXPECT_NEAR(a.from, 6.0f - 6.2831855f, 1e-6f);
  EXPECT_FLOAT_EQ(a.to, 0.5f);
  EXPECT_NEAR(a.evaluate(0.0f), 6.0f, 1e-5f);
  EXPECT_NEAR(a.evaluate(1.0f), 0.5f, 1e-5f);
  EXPECT_NEAR(a.evaluate(2.0f), 0.5f, 1e-5f);  // clamped
  for (float t : {0.1f, 0.3f, 0.6f, 0.9f}) {
    EXPECT_GE(a.evaluate(t), 0.0f);
    EXPECT_LT(a.evaluate(t), 6.2831855f);
  }

  // The start is raised by a turn instead of the end being lowered: from 6.783 down to 3.717 is
  // 3.066, less than pi.
  a.setAngles(0.5f, 10.0f, true);  // 10 wraps to 3.717, more than pi above 0.5
  EXPECT_FLOAT_EQ(a.from, 0.5f + 6.2831855f);
  EXPECT_NEAR(a.to, 10.0f - 6.2831855f, 1e-5f);

  InterpolatedAngle b(0, false);
  b.setAngles(1.0f, 2.0f, false);
  // 7 becomes 0.717, near the old 1, and -4 becomes 2.283, near the old 2.
  b.setAngles(7.0f, -4.0f, false);  // each within pi of the one it replaces
  EXPECT_NEAR(b.from, 7.0f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(b.to, -4.0f + 6.2831855f, 1e-5f);
  // Without clamping the angle runs on past its end: 0.717 + 3 * 1.566 is about 5.416.
  EXPECT_NEAR(b.evaluate(3.0f), wrapAngle(b.from + 3.0f * (b.to - b.from)), 1e-5f);

  b.setAngles(INFINITY, 1e30f, false);
  EXPECT_TRUE(std::isinf(b.from));
  EXPECT_TRUE(std::isfinite(b.to));  // reduced, not looped over
  b.setAngles(1e30f, -1e30f, true);
  float e = b.evaluate(0.5f);
  EXPECT_GE(e, 0.0f);
  EXPECT_LT(e, 6.2831855f);

  InterpolatedAngle copy(0, true);
  Packet packet;
  a.netReplicate(packet);
  packet.rewindToRead();
  copy.netReplicate(packet);
  EXPECT_NEAR(copy.to, a.to, 0.01f);
  EXPECT_NEAR(copy.from, a.from, 0.01f);
}

}  // namespace
