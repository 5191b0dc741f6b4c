#pragma once
// A star image tiled over whatever the current camera sees, on a fixed world grid of the image
// size, so a moving camera scrolls it without seams. The hyperspace variant is skipped at the
// low detail setting.
#include <cstdint>

#include "graphics/Renderable.h"

struct Rect;

class Starfield : public Renderable {
public:
  explicit Starfield(bool bHyperspace);
  ~Starfield() override;

  void render() override;

  // The first tile corner (x, y) of the grid of tile size w x h that covers the rectangle.
  static void firstTile(const Rect& view, float w, float h, float& x, float& y);

  uint8_t bHyperspace = 0;
};
