/*
 * Bends a textured strip along a circular arc and converts points between the straight and the
 * bent shape. prepareStrip sizes the buffer, rebuild derives size and texture coordinates, and
 * updatePositions lays the vertices for the current bend. setBend saves the old shape once per
 * engine frame, for thirdPoint and fourthPoint to use.
 */
#include "effects/BentQuad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Qov.h"
#include "graphics/Texture.h"

namespace {
constexpr float BENT_QUAD_PI = std::numbers::pi_v<float>;

// The radius is width / bend, so angles near zero would give a huge or infinite one; they are
// handled as a flat strip instead.
bool isStraight(float angle) { return std::fabs(angle) < BentQuad::STRAIGHT; }

// Position of pair i of n along the strip, 0 at pair 0 and 1 at the last.
float along(int32_t i, int32_t n) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; }
}  // namespace

// A virtual call in a constructor runs this class's own version, so a subclass that overrides
// prepareStrip or changes segments must call it again.
BentQuad::BentQuad() { prepareStrip(); }

// segments can be changed before the buffer is resized; the smaller count keeps writes inside the
// buffer.
int32_t BentQuad::pairCount() const { return std::min(segments, vertexBuffer.vertices / 2); }

Vec3& BentQuad::getHalfExtent(Vec3& out) {
  // The extra height does not depend on the current bend: it is the diameter of the half circle
  // that a strip of this width forms, about 63.7 for a width of 100.
  out = Vec3(std::fabs(halfLength), std::fabs(halfThickness + 2 * width / BENT_QUAD_PI), 0.0f);
  return out;
}

Vec3& BentQuad::bendPoint(Vec3& out, const Vec3& in, float withBend, float withRadius) const {
  if (isStraight(withBend)) return out = in;
  float s = (in.x + halfLength) / (2 * halfLength);
  // The left end maps to -pi/2, straight below the centre, and so stays put. With width 100 and
  // bend pi/2 the radius is 63.66, and the right end (50, 0) moves to about (13.66, 63.66).
  float a = withBend * s - BENT_QUAD_PI / 2;
  float d = withRadius - in.y;
  out = Vec3(std::cos(a) * d - halfLength, std::sin(a) * d + withRadius, 0.0f);
  return out;
}

Vec3& BentQuad::unbendPoint(Vec3& out, const Vec3& in, float withBend, float withRadius) const {
  if (isStraight(withBend)) return out = in;
  float x = in.x + halfLength, y = in.y - withRadius;
  float d = std::sqrt(x * x + y * y);
  float phi = std::atan2(y, x);
  float s, localY;
  // A negative bend has a negative radius, so the strip lies on the opposite side of the centre.
  // The measured angle is then half a turn off and the distance has the opposite sign, hence the
  // second pair of formulas.
  if (withBend > 0) {
    s = (phi + BENT_QUAD_PI / 2) / withBend;
    localY = withRadius - d;
  } else {
    s = (phi - BENT_QUAD_PI / 2) / withBend;
    localY = withRadius + d;
  }
  out = Vec3(-halfLength + 2 * halfLength * s, localY, in.z);
  return out;
}

Vec3& BentQuad::localToModel(Vec3& out, const Vec3& in) { return bendPoint(out, in, bend, radius); }

Vec3& BentQuad::modelToLocal(Vec3& out, const Vec3& in) { return unbendPoint(out, in, bend, radius); }

Vec3& BentQuad::thirdPoint(Vec3& out, const Vec3& in) { return bendPoint(out, in, prevBend, prevRadius); }

Vec3& BentQuad::fourthPoint(Vec3& out, const Vec3& in) {
  // The saved shape is current just in the frame setBend recorded it; later it would be stale.
  if (prevFrameNumber == qov->frameNumber) return unbendPoint(out, in, prevBend, prevRadius);
  return unbendPoint(out, in, bend, radius);
}

void BentQuad::rebuild() {
  if (!texture) return;
  float w = static_cast<float>(texture->pixelWidth), h = static_cast<float>(texture->pixelHeight);
  int32_t n = pairCount();
  Vertex* v = vertexBuffer.pVertexArray;
  // In a rotated frame the strip runs along the texture's v axis. For a 256 x 64 texture with u
  // from 0 to 0.5 and v from 0 to 1, the size is 128 x 64 normally and 64 x 128 when rotated.
  if (bRotatedFrame) {
    height = (u1 - u0) * w;
    width = std::fabs(v0 - v1) * h;
    for (int32_t i = 0; i < n; i++) {
      v[2 * i].v = v[2 * i + 1].v = v0 + (v1 - v0) * along(i, segments);
      v[2 * i].u = u0;
      v[2 * i + 1].u = u1;
    }
  } else {
    width = (u1 - u0) * w;
    height = std::fabs(v0 - v1) * h;
    for (int32_t i = 0; i < n; i++) {
      // Runs from u1 down to u0 because pair 0 is the right end of the strip.
      v[2 * i].u = v[2 * i + 1].u = u1 + (u0 - u1) * along(i, segments);
      v[2 * i].v = v0;
      v[2 * i + 1].v = v1;
    }
  }
  // updatePositions reads both halves, so they must be set before it is called.
  halfLength = width / 2;
  halfThickness = height / 2;
  updatePositions();
}

void BentQuad::prepareStrip() {
  vertexBuffer.resize(2 * segments);
  for (int32_t i = 0; i < vertexBuffer.vertices; i++) {
    vertexBuffer.pVertexArray[i].z = 0.0f;
    vertexBuffer.pVertexArray[i].diffuse = 0xFFFFFFFF;
  }
  rebuild();
}

void BentQuad::updatePositions() {
  int32_t n = pairCount();
  Vertex* v = vertexBuffer.pVertexArray;
  if (isStraight(bend)) {
    for (int32_t i = 0; i < n; i++) {
      float x = halfLength - 2 * halfLength * along(i, segments);
      v[2 * i].x = v[2 * i + 1].x = x;
      v[2 * i].y = halfThickness;
      v[2 * i + 1].y = -halfThickness;
    }
  } else {
    radius = width / bend;
    for (int32_t i = 0; i < n; i++) {
      // Pair 0 gets the full bend and the last pair none. The upper edge, y = +halfThickness, uses
      // the inner radius, just as bendPoint does, so drawn and converted points agree.
      float a = bend * (1.0f - along(i, segments)) - BENT_QUAD_PI / 2;
      float inner = radius - halfThickness, outer = radius + halfThickness;
      v[2 * i].x = inner * std::cos(a) - halfLength;
      v[2 * i].y = inner * std::sin(a) + radius;
      v[2 * i + 1].x = outer * std::cos(a) - halfLength;
      v[2 * i + 1].y = outer * std::sin(a) + radius;
    }
  }
  vertexBuffer.update();
}

void BentQuad::copyFrame(const Quad& quad) { copyTextureRect(quad); }

void BentQuad::setBend(float angle) {
  if (isStraight(angle)) angle = 0.0f;
  // Saved before the bend changes, and by the first call in a frame alone: going from 0.1 to 0.2
  // and then 0.3 in one frame leaves prevBend at 0.1.
  if (prevFrameNumber < qov->frameNumber) {
    prevFrameNumber = qov->frameNumber;
    prevBend = bend;
    prevRadius = radius;
  }
  if (angle == bend) return;
  bend = angle;
  updatePositions();
}
