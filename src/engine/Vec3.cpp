/*
 * Holds the longer vector operations: normalizing, matrix transform and curve interpolation. Each
 * writes its result to out and returns it, so calls can be chained.
 */
#include "engine/Vec3.h"

#include "engine/Easing.h"

Vec3& Vec3::normalized(Vec3& out) const {
  float len = length();
  if (len == 0.0f) {
    out = Vec3();
    return out;
  }
  float inv = 1.0f / len;
  // The new vector is complete before it is assigned, so out may be this same vector.
  out = Vec3(x * inv, y * inv, z * inv);
  return out;
}

Vec3& Vec3::transformCoord(Vec3& out, const float* m) const {
  float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
  float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
  float rw = x * m[3] + y * m[7] + z * m[11] + m[15];
  // A w of zero gives the zero vector instead of a division by zero.
  float inv = rw != 0.0f ? 1.0f / rw : 0.0f;
  out = Vec3(rx * inv, ry * inv, rz * inv);
  return out;
}

Vec3& Vec3::interpolate(Vec3& out, const Vec3& from, const Vec3& to, float t, int curve) {
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  float c = 0.0f;
  if (curve == 0 || curve == 1) {
    c = t;
  } else if (curve < 2 || !easeScalar(curve - 1, t, c)) {
    return out;
  }
  out = Vec3(from.x + (to.x - from.x) * c, from.y + (to.y - from.y) * c,
             from.z + (to.z - from.z) * c);
  return out;
}

Vec3& Vec3::cubicBezier(Vec3& out, const Vec3& p0, const Vec3& c0, const Vec3& p1,
                        const Vec3& c1, float t) {
  // On one axis with p0 = 0, c0 = 3, p1 = 9, c1 = 3 the points are 0, 3, 6, 9; t = 0.5 gives 1.5,
  // 4.5, 7.5, then 3, 6, then 4.5.
  Vec3 a = p0, b = p0 + c0, c = p1 - c1, d = p1;
  Vec3 ab, bc, cd, abc, bcd;
  interpolate(ab, a, b, t, 0);
  interpolate(bc, b, c, t, 0);
  interpolate(cd, c, d, t, 0);
  interpolate(abc, ab, bc, t, 0);
  interpolate(bcd, bc, cd, t, 0);
  return interpolate(out, abc, bcd, t, 0);
}
