#pragma once
// A header bar that opens for good, on the first press over it, into a framed panel of
// fullHeight whose children (items, labels) are ticked and drawn only from then on.
#include <cstdint>
#include <string>

#include "graphics/Renderable.h"

class GuiExpandingPanel : public Renderable {
public:
  // (x, y, z) is the centre of the open panel; the closed bar stands at its top.
  GuiExpandingPanel(float x, float y, float z, std::string caption, float width, float height, bool bHighlighted);
  ~GuiExpandingPanel() override;

  void tick(double t, double dt) override;
  void render() override;
  // Opens the panel for good, as the first press on the closed bar does.
  void expand();

  std::string caption;
  double highlight = 0.0;
  uint8_t bHovered = 0;
  uint8_t bExpanded = 0;
  float fullHeight;
};
