#pragma once
// A tapering beam between two points, thickest in the middle, with a scrolling texture and a
// flickering flare at each end.
#include "graphics/Renderable.h"

class StripQuad;

class IntroZidiBeam : public Renderable {
public:
  IntroZidiBeam();
  ~IntroZidiBeam() override;

  void tick(double time, double dt) override;
  void render() override;

  // Lays the beam from (ax, ay, az) to (bx, by, bz).
  void setEnds(float ax, float ay, float az, float bx, float by, float bz);

  float widthScale = 1.0f;
  Renderable* startFlare = nullptr;
  Renderable* endFlare = nullptr;
  float scrollSpeed = 256.0f;
  float length = 0.0f;
  float endWidth = 0.0f;
  float middleWidth = 0.0f;
  StripQuad* strip = nullptr;
};
