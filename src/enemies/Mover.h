#pragma once
// One step of a MotionController's queue: a motion law that produces a position, a heading and
// a blend weight in the controller's own frame while its progress runs from 0 to 1. The running
// mover is the controller's first child.
#include <cstdint>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class MotionController;

class Mover : public QovBase {
  QOV_DECLARE_CLASS(Mover)
public:
  Mover() = default;

  // Captures the controller's blend when a run starts (progress 0).
  void tick(double time, double dt) override;
  // QovBase's, then position (2D), rotation, blendStart, blendEnd, blend, progress.
  void netReplicate(Packet& packet) override;
  // Debug drawing of the mover's course; nothing for the base.
  void render() override {}

  // Replicated: every peer sets `progress`.
  void setProgress(float value);

  // The controller this mover is queued on; null while it is not a controller's child.
  MotionController* controller() const;
  // Debug drawing: a grey-to-white line between two points of the controller's frame, both
  // carried into the relative-to object's frame.
  void drawDebugLine(const Vec3& from, const Vec3& to) const;

  Vec3 position;
  float rotation = 0.0f;
  float progress = 0.0f;
  float blend = 0.0f;
  float blendStart = 0.0f;
  float blendEnd = -1.0f;
};
