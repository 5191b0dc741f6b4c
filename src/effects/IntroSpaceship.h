#pragma once
// The hero's ship seen from any heading: one of a half-turn of frames, mirrored for the other
// half, with its engine flame behind it. Scenes write heading and move thrust.
#include "effects/ExhaustSpaceship.h"
#include "engine/InterpolatedValue.h"
#include "graphics/Renderable.h"

class Texture;

class IntroSpaceship : public Renderable {
public:
  IntroSpaceship();
  ~IntroSpaceship() override;

  void tick(double time, double dt) override;
  void render() override;

  // The frame for a heading in [0, 2 pi) and whether it is mirrored, for n frames.
  static int frameForHeading(float heading, int n, bool& bMirrored);

  InterpolatedValue thrust;
  float heading = 0.0f;
  Texture* frames;
  Renderable ship;
  ExhaustSpaceship exhaust;
};
