#pragma once
// One letter of a TextLayer in letter mode: a glyph quad that pops up at its delay (scale
// overshooting to 1.414 and settling at 1), lives `duration` seconds after it and fades out
// over the last 0.25 seconds. A letter without a glyph neither moves nor draws.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class Skin;

class TextLetter : public Renderable {
public:
  static constexpr double POP_TIME = 0.25;
  static constexpr double FADE_TIME = 0.25;

  TextLetter(Skin* glyph, float x, float y, float z, float height, double delay, double duration);

  void tick(double time, double dt) override;

  Vec3 basePosition;
  double delay;
  double duration;
  float height;

private:
  float glyphWidth() const;
};
