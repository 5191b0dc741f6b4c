#pragma once
// An egg splatted against the view: a white layer pops out and a yolk layer wobbles, a squeak
// after half a second, then the mess slides down and runs until it is out of sight. The splat
// itself draws nothing; its two layers follow its transform.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class EggSplat : public Renderable {
public:
  EggSplat(float x, float y, float z, float scale);
  ~EggSplat() override;

  void tick(double time, double dt) override;
  // The white layer, then the zidi layer.
  void render() override;
  // Base, then both layers take the splat's transform as their post-transform.
  void updateVisual() override;

  // The pitch offset of the splat sound: 0 at scale 0.5 down to -0.5 at scale 1.5 (clamped).
  static float pitchForScale(float scale);

  Vec3 velocity;
  Renderable whiteLayer;
  Renderable zidiLayer;
};
