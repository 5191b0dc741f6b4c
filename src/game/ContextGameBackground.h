#pragma once
// The backdrop of a running game: a starfield that scrolls past the ship by moving this
// context's camera at a velocity that eases towards a target, and with the "High" detail
// setting a hyperspace starfield whose alpha eases in and out. Motion and fading happen on
// client roles only; the server's copy stands still.
#include "engine/ContextBlender.h"
#include "engine/InterpolatedValue.h"
#include "engine/InterpolatedVector.h"

class Renderable;

class ContextGameBackground : public ContextBlender {
  QOV_DECLARE_CLASS(ContextGameBackground)
public:
  // The camera's y is brought back by this much once it grows past it.
  static constexpr float WRAP_Y = 762.0f;

  ContextGameBackground();
  ~ContextGameBackground() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;

  // Replicated call, flags 2 (clients only): the velocity eases to (x, y, z) and the hyperspace
  // layer fades in (bHyperspace) or out, each over 4 seconds.
  void setScroll(float x, float y, float z, bool bHyperspace);
  void local_setScroll(float x, float y, float z, bool bHyperspace);

  InterpolatedValue hyperspaceFade{0, 0.25f, true, false};
  // The hyperspace starfield when it was made; also a child, which owns it.
  Renderable* hyperspaceLayer = nullptr;
  InterpolatedVector scrollVelocity{0, 0.25f, true};
};
