#pragma once
// The engine's point and vector: three floats, the layout of a Direct3D vector.
#include <cmath>

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }

  constexpr float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3 cross(const Vec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr float lengthSq() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSq()); }
  // Squared length of other minus this.
  constexpr float distanceSq(const Vec3& o) const { return (o - *this).lengthSq(); }
  float distance(const Vec3& o) const { return std::sqrt(distanceSq(o)); }
  // Strictly closer than r (circle collision).
  constexpr bool isWithin(const Vec3& o, float r) const { return distanceSq(o) < r * r; }
  // This divided by its length; the zero vector stays zero.
  Vec3& normalized(Vec3& out) const;
  Vec3 normalized() const { Vec3 v; return normalized(v); }
  // Point transformed by a 4x4 row-vector matrix (16 floats, translation in the fourth row),
  // divided by the resulting w.
  Vec3& transformCoord(Vec3& out, const float* matrix16) const;

  // Vector curves 0..9 (0 and 1 linear, k >= 2 is scalar curve k - 1); t clamped to [0, 1].
  // Any other curve leaves out unchanged.
  static Vec3& interpolate(Vec3& out, const Vec3& from, const Vec3& to, float t, int curve);
  // Cubic Bezier through p0, p0 + c0, p1 - c1, p1 (de Casteljau, t clamped to [0, 1]).
  static Vec3& cubicBezier(Vec3& out, const Vec3& p0, const Vec3& c0, const Vec3& p1,
                           const Vec3& c1, float t);
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
