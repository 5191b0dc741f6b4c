#pragma once
// The expanding ring of a big detonation: a disc that grows to `radius`, opens its hole from
// progress innerStart on and fades out by progress 1.
#include <cstdint>

#include "graphics/Renderable.h"

class RingQuad;

class ShockRing : public Renderable {
public:
  ShockRing(float x, float y, float z, uint32_t colour, float radius, double innerStart, double rate);

  void tick(double time, double dt) override;

  float radius = 0.0f;
  double innerStart = 0.0;
  double rate = 1.0;

private:
  RingQuad* ring() const;
};
