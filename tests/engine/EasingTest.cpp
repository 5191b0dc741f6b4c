/*
 * Checks the easing curves and angle helpers against values worked out by hand. The scalar curves
 * are pinned first, and the vector curves are then compared with them component by component, so a
 * wrong scalar curve can go unnoticed in the vector test. The angle tests cover wrapping into one
 * turn, shifting an angle near a reference, and blending along the shorter arc, with huge and
 * non-finite input included.
 */
#include "engine/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/InterpolatedValue.h"
#include "engine/Vec3.h"
#include "support/TestEngine.h"

namespace {

// Every scalar curve at t = 0, 0.25, 0.5, 0.75, 1 from 10 to 20.
TEST(EasingTest, ScalarCurvesAtTheirKeyPoints) {
  // Sine and cosine of a quarter of pi, which types 3 to 6 reach at one of the sampled points.
  const float h = std::sqrt(0.5f);
  struct Case {
    int type;
    // Fraction of the way from start to end at each t; types 6 to 8 peak at t = 0.5 and are back
    // at the start by t = 1.
    float c[5];
  } cases[] = {
      {0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {1, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
      {2, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
      {3, {0.0f, std::sin(0.25f * 1.5707964f), h, std::sin(0.75f * 1.5707964f), 1.0f}},
      {4, {0.0f, 1.0f - std::cos(0.25f * 1.5707964f), 1.0f - h, 1.0f - std::cos(0.75f * 1.5707964f), 1.0f}},
      {5, {0.0f, 0.5f - 0.5f * h, 0.5f, 0.5f + 0.5f * h, 1.0f}},
      {6, {0.0f, h, 1.0f, h, 0.0f}},
      {7, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
      {8, {0.0f, 0.75f, 1.0f, 0.75f, 0.0f}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; i++) {
      float t = 0.25f * float(i);
      EXPECT_NEAR(InterpolatedValue::interpolate(c.type, 10.0f, 20.0f, t), 10.0f + 10.0f * c.c[i],
                  1e-5f)
          << "type " << c.type << " t " << t;
    }
  }
}

TEST(EasingTest, ScalarCurvesExtrapolateAndClamp) {
  // Unclamped, t = 1.5 runs past the end: 2 + 2 * 1.5 = 5.
  EXPECT_FLOAT_EQ(InterpolatedValue::interpolate(0, 2.0f, 4.0f, 1.5f), 5.0f);
  EXPECT_FLOAT_EQ(InterpolatedValue::interpolate(0, 2.0f, 4.0f, -0.5f), 1.0f);
  EXPECT_FLOAT_EQ(InterpolatedValue::interpolateClamped(0, 2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_FLOAT_EQ(InterpolatedValue::interpolateClamped(1, 2.0f, 4.0f, -3.0f), 2.0f);

  TestEngine engine;
  // Valid types are 0 to 8, so -1 and 9 sit just outside either end.
  for (int type : {-1, 9, 100}) {
    try {
      InterpolatedValue::interpolate(type, 0.0f, 1.0f, 0.5f);
      ADD_FAILURE() << type;
    } catch (const FatalError& error) {
      EXPECT_NE(std::string(error.what()).find("Unknown InterpolatedValue type"), std::string::npos);
    }
  }
}

TEST(EasingTest, VectorCurvesMapOntoScalarCurvesAndClamp) {
  const Vec3 from(0.0f, 10.0f, -4.0f), to(8.0f, 30.0f, 4.0f);
  for (int curve = 0; curve <= 9; curve++) {
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
      // Vector curves 0 and 1 are both linear; from 2 on they are one ahead of the scalar types,
      // so 9 maps to 8.
      int scalar = curve <= 1 ? 0 : curve - 1;
      Vec3 out;
      Vec3::interpolate(out, from, to, t, curve);
      EXPECT_NEAR(out.x, InterpolatedValue::interpolate(scalar, from.x, to.x, t), 1e-5f);
      EXPECT_NEAR(out.y, InterpolatedValue::interpolate(scalar, from.y, to.y, t), 1e-5f);
      EXPECT_NEAR(out.z, InterpolatedValue::interpolate(scalar, from.z, to.z, t), 1e-5f);
    }
  }
  Vec3 out;
  EXPECT_EQ(Vec3::interpolate(out, from, to, 1.5f, 0), to);
  EXPECT_EQ(Vec3::interpolate(out, from, to, -1.0f, 3), from);
  // Unlike the scalar form, an unknown curve does not throw: the output keeps its earlier value.
  Vec3 untouched(1.0f, 2.0f, 3.0f);
  for (int curve : {-1, 10}) EXPECT_EQ(Vec3::interpolate(untouched, from, to, 0.5f, curve), Vec3(1.0f, 2.0f, 3.0f));
}

TEST(EasingTest, AngleWrappingNeverLoopsForever) {
  EXPECT_FLOAT_EQ(wrapAngle(-0.5f), 6.2831855f - 0.5f);
  EXPECT_FLOAT_EQ(wrapAngle(7.0f), 7.0f - 6.2831855f);
  EXPECT_EQ(wrapAngle(6.2831855f), 0.0f);
  // At 1e30 neighbouring floats lie far more than a turn apart, so repeated subtraction of 2 pi
  // would never change the value.
  for (float huge : {1e30f, -1e30f, 3e7f, -123456.0f, std::numeric_limits<float>::max()}) {
    float w = wrapAngle(huge);
    EXPECT_GE(w, 0.0f) << huge;
    EXPECT_LT(w, 6.2831855f) << huge;
  }
  EXPECT_TRUE(std::isinf(wrapAngle(INFINITY)));
  EXPECT_TRUE(std::isnan(wrapAngle(NAN)));
  EXPECT_TRUE(std::isnan(shiftAngleNear(NAN, 1.0f)));
  // An infinite reference leaves the angle as it was.
  EXPECT_EQ(shiftAngleNear(2.0f, INFINITY), 2.0f);
  EXPECT_NEAR(shiftAngleNear(1e20f, 0.0f), 0.0f, 3.1415927f);
  EXPECT_FLOAT_EQ(shiftAngleNear(6.0f, 0.0f), 6.0f - 6.2831855f);
  EXPECT_FLOAT_EQ(shiftAngleNear(-3.0f, 3.0f), -3.0f + 6.2831855f);
}

TEST(EasingTest, LerpAngleTakesTheShortWay) {
  // The start moves beside the end: 6.0 becomes -0.2832, and halfway to 0.2 is -0.0416. The result
  // is not wrapped back into 0 to 2 pi.
  EXPECT_NEAR(lerpAngle(6.0f, 0.2f, 0.5f), -0.0415927f, 1e-5f);
  EXPECT_NEAR(lerpAngle(0.2f, 6.0f, 0.5f), 6.2415929f, 1e-5f);
  EXPECT_FLOAT_EQ(lerpAngle(1.0f, 2.0f, 0.25f), 1.25f);
  EXPECT_TRUE(std::isnan(lerpAngle(NAN, 1.0f, 0.5f)));
}

}  // namespace
