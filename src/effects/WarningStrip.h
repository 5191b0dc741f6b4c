#pragma once
// A striped ring laid round a zone of the playfield with a caption at its centre: it turns
// slowly, fades in over half a second, stays and fades out by the end of its three seconds.
#include <cstdint>
#include <string>

#include "graphics/Renderable.h"

class RingQuad;

class WarningStrip : public Renderable {
public:
  // radius: of the band's middle line.
  WarningStrip(float x, float y, float z, float radius, uint32_t colour, const std::string& text);

  void tick(double time, double dt) override;
  // The ring, then the caption.
  void render() override;

  // One copy of the strip per 256 units of circumference, rounded down to a quarter.
  static float repeatCount(float radius);
  static constexpr double FADE = 0.5;

  double duration = 3.0;
  double elapsed = 0.0;
};
