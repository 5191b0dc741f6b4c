#pragma once
// A bar drawn from two frames of a texture: the background frame as the bar's own skin and a
// fill quad cut to the shown fraction, anchored at the left edge of the full fill frame.
#include <cstdint>

#include "graphics/Renderable.h"

class Quad;
class Texture;

class ProgressBar : public Renderable {
public:
  // backgroundFrame < 0: no background skin.
  ProgressBar(Texture* texture, int32_t backgroundFrame, int32_t fillFrame);
  ~ProgressBar() override;

  void render() override;
  void updateVisual() override;
  // Clamped to [0, 1].
  void setValue(float value);

  Texture* texture = nullptr;
  int32_t fillFrame = 0;
  float value = 0.0f;
  Renderable fill;

private:
  Quad* fillQuad();
};
