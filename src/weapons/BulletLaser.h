#pragma once
// An instant-beam emitter of the laser weapon, kept as the weapon's child at an offset in the
// ship's frame with a fixed world direction. At each shot (serving side) it casts its beam:
// the nearest enemy circle whose band it meets within one screen height is hit at once, and
// the clients draw a LaserBeam of the length reached. Four kinds (`level` 0..3) grow in band
// width and damage.
#include "weapons/BulletPersistent.h"

class BulletLaser : public BulletPersistent {
  QOV_DECLARE_CLASS(BulletLaser)
public:
  BulletLaser();
  ~BulletLaser() override;

  // Serving side: one beam cast from the world origin along the heading.
  virtual void fireBeam();

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat angle).
  void construct(QovBase* owner, float x, float y, float z, float angle);
  // Owner, the offset in the ship's frame and the heading; no shot is counted.
  void local_construct(QovBase* owner, float x, float y, float z, float angle);
  // Replicated to clients only (flags 2; wire: doBool, doFloat length, doFloat impact angle).
  void showBeam(bool bHit, float length, float impactAngle);
  // A LaserBeam at the world origin with that length, the heading and `level`, in the beam layer.
  void local_showBeam(bool bHit, float length, float impactAngle);

  int32_t level = 0;
  float beamWidth = 4.0f;
};
