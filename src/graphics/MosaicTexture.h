#pragma once
// A frame of an image cut into cells: one quad per cell texture, drawn side by side so that they
// look like one picture. The quads belong to the cell textures.
#include <cstdint>
#include <vector>

#include "graphics/Skin.h"

class Quad;

class MosaicTexture : public Skin {
public:
  MosaicTexture(int32_t cellsX, int32_t cellsY);
  ~MosaicTexture() override;

  void buildGeometry();
  void draw(Renderable* owner) override;

  int32_t cellsX = 0;
  int32_t cellsY = 0;
  int32_t cellCount = 0;
  std::vector<Quad*> cells;
};
