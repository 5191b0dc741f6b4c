#pragma once
// A feather that bursts out of a didozid within a second, then sinks, sways more and more,
// flaps through the "feather" frames and shrinks away at the end of its life.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class Texture;

class Feather : public Renderable {
public:
  Feather(float x, float y, float z, float angle, float distance);

  void tick(double time, double dt) override;

  Vec3 start;
  Vec3 end;
  double life = 1.5;
  double swayFrequency = 2.0;
  double swayPhase = 0.0;
  float baseScale = 1.0f;
  Texture* frames = nullptr;
  float animationSpeed = 0.0f;
  float animationPhase = 0.0f;
};
