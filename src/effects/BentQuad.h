#pragma once
// A Quad whose texture frame is laid as a strip of `segments` vertex pairs that can be bent along
// a circular arc. The arc is centred at (-halfLength, radius): the left end stays put and the
// right end swings through the bend angle. Points drawn or hit-tested through the skin follow
// the bent shape; within one engine frame hit tests use the shape from before its first change.
#include <cstdint>

#include "graphics/Quad.h"

class BentQuad : public Quad {
public:
  BentQuad();

  Vec3& getHalfExtent(Vec3& out) override;
  // Straight local point to bent point (current shape).
  Vec3& localToModel(Vec3& out, const Vec3& in) override;
  // Bent point to straight local point (current shape).
  Vec3& modelToLocal(Vec3& out, const Vec3& in) override;
  // Straight local point to bent point with the previous shape.
  Vec3& thirdPoint(Vec3& out, const Vec3& in) override;
  // Bent point to local for hit tests: the previous shape within the frame of the last change.
  Vec3& fourthPoint(Vec3& out, const Vec3& in) override;
  // Size and texture coordinates from the frame, then updatePositions.
  void rebuild() override;
  // 2 x segments vertices, z 0 and white, then rebuild.
  virtual void prepareStrip();
  // Lays the vertex positions for the current bend and uploads them.
  virtual void updatePositions();

  // Texture and frame rectangle of another quad.
  void copyFrame(const Quad& quad);
  void setBend(float angle);

  static constexpr float STRAIGHT = 0.001f;

  int32_t segments = 2;
  float bend = 0.0f;
  float radius = 0.0f;
  float halfLength = 0.0f;
  float halfThickness = 0.0f;
  uint8_t bRotatedFrame = 0;
  int32_t prevFrameNumber = -1;
  float prevBend = 0.0f;
  float prevRadius = 0.0f;

private:
  Vec3& bendPoint(Vec3& out, const Vec3& in, float withBend, float withRadius) const;
  Vec3& unbendPoint(Vec3& out, const Vec3& in, float withBend, float withRadius) const;
  // Vertex pairs the buffer holds, at most `segments`.
  int32_t pairCount() const;
};
