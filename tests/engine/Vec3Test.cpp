/*
 * Checks vector arithmetic, normalizing, matrix transformation and curve evaluation on values
 * small enough to work out by hand. Several methods write to an out argument and also return the
 * result, and the tests use both ways.
 */
#include "engine/Vec3.h"

#include <gtest/gtest.h>

namespace {

TEST(Vec3Test, LengthsDistancesAndTheCollisionTest) {
  Vec3 a(1.0f, 2.0f, 2.0f), b(4.0f, 6.0f, 2.0f);
  EXPECT_FLOAT_EQ(a.lengthSq(), 9.0f);
  EXPECT_FLOAT_EQ(a.length(), 3.0f);
  EXPECT_FLOAT_EQ(a.distanceSq(b), 25.0f);
  // The difference is (3, 4, 0), so the distance is exactly 5 and the comparison must be strict.
  EXPECT_FALSE(a.isWithin(b, 5.0f));  // exactly r apart
  EXPECT_TRUE(a.isWithin(b, 5.001f));
  EXPECT_EQ(a + b, Vec3(5.0f, 8.0f, 4.0f));
  EXPECT_EQ(b - a, Vec3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(a * 2.0f, Vec3(2.0f, 4.0f, 4.0f));
  EXPECT_FLOAT_EQ(a.dot(b), 20.0f);
  EXPECT_EQ(Vec3(1, 0, 0).cross(Vec3(0, 1, 0)), Vec3(0, 0, 1));
}

TEST(Vec3Test, NormalizedKeepsZeroAtZero) {
  Vec3 out(9, 9, 9);
  // A zero vector has no length to divide by, so it stays zero.
  EXPECT_EQ(Vec3().normalized(out), Vec3());
  Vec3(3.0f, 0.0f, 4.0f).normalized(out);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);
}

TEST(Vec3Test, TransformCoordUsesRowVectorsAndDividesByW) {
  // Scale by 2, translate by (10, 20, 30), w = 2 from the last column.
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 2};
  Vec3 out;
  Vec3(1.0f, 2.0f, 3.0f).transformCoord(out, m);
  // For x: (1 * 2 + 10) / 2 = 6.
  EXPECT_EQ(out, Vec3(6.0f, 12.0f, 18.0f));
}

TEST(Vec3Test, CubicBezierEndsAtItsPointsAndFollowsTheTangents) {
  Vec3 p0(0, 0, 0), c0(0, 30, 0), p1(90, 0, 0), c1(0, -30, 0), out;
  EXPECT_EQ(Vec3::cubicBezier(out, p0, c0, p1, c1, 0.0f), p0);
  EXPECT_EQ(Vec3::cubicBezier(out, p0, c0, p1, c1, 1.0f), p1);
  EXPECT_EQ(Vec3::cubicBezier(out, p0, c0, p1, c1, 2.0f), p1);  // clamped
  Vec3::cubicBezier(out, p0, c0, p1, c1, 0.5f);
  EXPECT_FLOAT_EQ(out.x, 45.0f);
  // At the middle each inner control weighs 3/8, so y = 2 * 3/8 * 30 = 22.5.
  EXPECT_FLOAT_EQ(out.y, 22.5f);  // controls (0,0) (0,30) (90,30) (90,0)
}

}  // namespace
