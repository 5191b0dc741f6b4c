#pragma once
// The flash of an instant laser shot: a beam of a given length that repeats its texture frame
// along itself and scrolls it, a flare at each end, all flickering away in 0.2 s.
#include <cstdint>
#include <string>

#include "graphics/Renderable.h"

class LaserBeam : public Renderable {
public:
  // frame: frame number of "laser" (its band of rows is tiled along the beam).
  LaserBeam(float x, float y, float z, float length, float angle, int frame);

  void tick(double time, double dt) override;
  // The beam, then its flares.
  void render() override;

  static constexpr double LIFE = 0.2;

  float widthFactor = 0.5f;
  Renderable* startFlare = nullptr;
  Renderable* endFlare = nullptr;

protected:
  LaserBeam(float x, float y, float z, float length, float angle, int frame, const std::string& resource,
            const std::string& flare, uint32_t flareColour);

private:
  Renderable* addFlare(const std::string& flare, uint32_t colour, const Vec3& at);
};
