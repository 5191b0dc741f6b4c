#pragma once
// A mover along a cubic Bezier path in the controller's frame, at constant speed along it.
#include <memory>

#include "engine/BezierPath.h"
#include "enemies/MoverTimed.h"

class VertexBuffer;

class MoverPath : public MoverTimed {
  QOV_DECLARE_CLASS(MoverPath)
public:
  MoverPath();
  ~MoverPath() override;

  void tick(double time, double dt) override;
  // MoverTimed's members, then the path's own.
  void netReplicate(Packet& packet) override;
  // A line strip of 32 points through the course, grey to white.
  void render() override;

  // Replicated: appends a point with its tangent (z is not carried).
  void addPoint(const Vec3& point, const Vec3& tangent);

  BezierPath path;

private:
  // The debug strip, made at its first draw and kept.
  std::unique_ptr<VertexBuffer> debugStrip;
};
