#pragma once
// Eye, look-at and roll, snapped to whole units plus the texel alignment for drawing; sets the
// device's view transform and converts between screen and world positions.
#include "engine/QovBase.h"
#include "engine/Rect.h"
#include "engine/Vec3.h"

class Camera : public QovBase {
  QOV_DECLARE_CLASS(Camera)
public:
  Camera();
  ~Camera() override;

  // Computes the snapped points; ticks neither state nor children.
  void tick(double time, double dt) override;
  // Sets the view transform; renders no children.
  void render() override;
  // Hook called by the context after its contents ticked.
  virtual void update(double time, double dt);

  Rect& getViewRect(Rect& out, float z) const;
  // Screen positions are logical pixels from the lower left corner, y up.
  Vec3& screenToWorld(Vec3& out, float x, float y, float z) const;
  Vec3& worldToScreen(Vec3& out, float x, float y, float z) const;
  // The graphics service's texel alignment (its default without one), z 0.
  static Vec3 texelOffset();

  Vec3 eye;
  Vec3 lookAt;
  Vec3 snappedEye;
  Vec3 snappedLookAt;
  float roll = 0.0f;

private:
  // The view's left-bottom corner and the scale k at depth z.
  void screenFrame(float z, float& left, float& bottom, float& k) const;
};
