/*
 * Checks the matrix and vector helpers against values worked out by hand, and the error-name
 * lookup against known codes. Vectors are rows multiplied from the left, so translation sits in
 * the fourth row and the left matrix of a product acts first. Most expected numbers below depend
 * on that layout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx8.h"

namespace {

// Reads the matrix as sixteen consecutive floats from _11 on, row by row, so expected values are
// listed in the same order.
void expectMatrix(const D3DXMATRIX& actual, const float (&expected)[16]) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(expected[i], (&actual._11)[i], 1e-5f) << "element " << i;
}

TEST(D3DXMathTest, PerspectiveLHOfTheGameProjection) {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveLH(&m, 2.0f, 1.5f, 1.0f, 1048576.0f);
  // The depth scale is far / (far - near). With near 1, the x scale is 2 * 1 / 2 = 1 and the y
  // scale 2 * 1 / 1.5 = 4/3.
  float q = 1048576.0f / 1048575.0f;
  expectMatrix(m, {1, 0, 0, 0, 0, 4.0f / 3.0f, 0, 0, 0, 0, q, 1, 0, 0, -q, 0});
}

TEST(D3DXMathTest, LookAtLHFromBehindTheScreen) {
  D3DXMATRIX m;
  // The eye looks straight along +z, so no rotation arises and the fourth row is simply the
  // negated eye position.
  D3DXVECTOR3 eye(10, 20, -400), at(10, 20, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&m, &eye, &at, &up);
  expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, 400, 1});
  // Rolled a quarter turn: up = (1, 0, 0) turns world +x into view +y.
  D3DXVECTOR3 rolledUp(1, 0, 0), out;
  D3DXMatrixLookAtLH(&m, &eye, &at, &rolledUp);
  // One unit to the world's right of the target, which the roll turns into one unit up at the
  // unchanged distance of 400.
  D3DXVECTOR3 shifted(11, 20, 0);
  D3DXVec3TransformCoord(&out, &shifted, &m);
  EXPECT_NEAR(0.0f, out.x, 1e-5f);
  EXPECT_NEAR(1.0f, out.y, 1e-5f);
  EXPECT_NEAR(400.0f, out.z, 1e-3f);
}

// Roll first, then pitch, then yaw; a positive roll turns counter-clockwise with y up.
TEST(D3DXMathTest, YawPitchRollOrderAndDirection) {
  D3DXMATRIX m;
  D3DXVECTOR3 corner(5, 1, 0), out;
  // A quarter turn takes (x, y) to (-y, x), so (5, 1) becomes (-1, 5).
  D3DXMatrixRotationYawPitchRoll(&m, 0, 0, 3.14159265f / 2);
  D3DXVec3TransformCoord(&out, &corner, &m);
  EXPECT_NEAR(-1.0f, out.x, 1e-5f);
  EXPECT_NEAR(5.0f, out.y, 1e-5f);

  float c = std::cos(0.3f), s = std::sin(0.3f), cp = std::cos(0.2f), sp = std::sin(0.2f), cr = std::cos(0.1f),
        sr = std::sin(0.1f);
  D3DXMATRIX roll, pitch, yaw, expected;
  D3DXMatrixRotationZ(&roll, 0.1f);
  D3DXMatrixIdentity(&pitch);
  // Pitch and yaw are written out element by element, so the combined function is compared with an
  // explicit product. Its arguments come as yaw, pitch, roll, the reverse of the order in which
  // they act.
  pitch._22 = cp, pitch._23 = sp, pitch._32 = -sp, pitch._33 = cp;
  D3DXMatrixIdentity(&yaw);
  yaw._11 = c, yaw._13 = -s, yaw._31 = s, yaw._33 = c;
  expected = roll * pitch * yaw;
  D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.2f, 0.1f);
  float e[16];
  for (int i = 0; i < 16; i++) e[i] = (&expected._11)[i];
  expectMatrix(m, e);
  EXPECT_NEAR(cr, roll._11, 1e-6f);
  EXPECT_NEAR(sr, roll._12, 1e-6f);
}

TEST(D3DXMathTest, MultiplyAppliesTheLeftMatrixFirst) {
  D3DXMATRIX scale, move, both;
  D3DXMatrixScaling(&scale, 2, 3, 4);
  D3DXMatrixTranslation(&move, 10, 20, 30);
  D3DXMatrixMultiply(&both, &scale, &move);
  expectMatrix(both, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1});
  // Scaling first gives 1 * 2 + 10 = 12 for x; moving first would give (1 + 10) * 2 = 22.
  D3DXVECTOR3 v(1, 1, 1), out;
  D3DXVec3TransformCoord(&out, &v, &both);
  EXPECT_FLOAT_EQ(12, out.x);
  EXPECT_FLOAT_EQ(23, out.y);
  EXPECT_FLOAT_EQ(34, out.z);
}

TEST(D3DXMathTest, TransformCoordDividesByW) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveLH(&projection, 2.0f, 1.5f, 1.0f, 1048576.0f);
  // Here w takes the value of z, 400. So x is 200 / 400 and y is 150 * 4/3 / 400, both 0.5.
  D3DXVECTOR3 v(200, 150, 400), out;
  D3DXVec3TransformCoord(&out, &v, &projection);
  EXPECT_NEAR(0.5f, out.x, 1e-6f);
  EXPECT_NEAR(0.5f, out.y, 1e-6f);
}

TEST(D3DXMathTest, InverseAndSingularMatrix) {
  D3DXMATRIX m, inverse, product;
  D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -0.7f, 1.1f);
  // The added translation leaves the determinant of the rotation at 1 but must be undone by the
  // inverse too.
  m._41 = 5, m._42 = -3, m._43 = 2;
  float determinant = 0;
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &determinant, &m));
  EXPECT_NEAR(1.0f, determinant, 1e-5f);
  D3DXMatrixMultiply(&product, &m, &inverse);
  expectMatrix(product, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  D3DXMATRIX singular, untouched;
  // A zero y scale makes the determinant 0. The call then returns null and leaves the output as it
  // was, so _22 keeps the identity's 1; the determinant pointer may be null.
  D3DXMatrixScaling(&singular, 1, 0, 1);
  D3DXMatrixIdentity(&untouched);
  EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, nullptr, &singular));
  EXPECT_EQ(1.0f, untouched._22);
}

TEST(D3DXMathTest, ErrorNames) {
  EXPECT_STREQ("D3DERR_DEVICELOST", DXGetErrorString8(D3DERR_DEVICELOST));
  EXPECT_STREQ("D3DERR_DEVICENOTRESET", DXGetErrorString8(D3DERR_DEVICENOTRESET));
  EXPECT_STREQ("D3D_OK", DXGetErrorString8(D3D_OK));
  // The numeric values are pinned as well as the names, and a code outside the table gives a fixed
  // text instead of null.
  EXPECT_EQ(static_cast<HRESULT>(0x88760868u), D3DERR_DEVICELOST);
  EXPECT_EQ(static_cast<HRESULT>(0x88760869u), D3DERR_DEVICENOTRESET);
  EXPECT_STREQ("Unknown", DXGetErrorString8(static_cast<HRESULT>(0x80001234u)));
}

}  // namespace
