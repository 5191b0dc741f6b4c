#pragma once
// An egg white that spins (spin, moved by the scene) and wobbles (wobble, dying out at 0.25 per
// second) with a zidi on it that does not turn.
#include "engine/InterpolatedValue.h"
#include "graphics/Renderable.h"

class IntroZidi : public Renderable {
public:
  IntroZidi();
  ~IntroZidi() override;

  void tick(double time, double dt) override;
  void render() override;

  InterpolatedValue spin;
  Renderable zidi;
  float wobble = 0.0f;
};
