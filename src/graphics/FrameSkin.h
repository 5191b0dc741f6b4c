#pragma once
// A nine-patch frame over a source quad: corners keep their texel size, edges stretch in one
// direction, the centre in both (buttons and boxes). 24 vertices in three strips of 8.
#include <cstdint>

#include "graphics/Skin.h"

class Quad;

class FrameSkin : public Skin {
public:
  explicit FrameSkin(Quad* source);

  void draw(Renderable* owner) override;
  // Borders in image pixels.
  void setBorders(int32_t left, int32_t top, int32_t bottom, int32_t right);
  void rebuild();
  // h <= 0 takes the source quad's height.
  void setSize(float w, float h);

  Quad* source = nullptr;
  float uLeft = 0.0f, vTop = 0.0f, uRight = 0.0f, vBottom = 0.0f;
  int32_t left = 0, top = 0, bottom = 0, right = 0;
};
