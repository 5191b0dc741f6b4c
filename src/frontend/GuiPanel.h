#pragma once
// A framed panel of a given size ("gui-game-button" frame 2 when highlighted, else frame 0) with
// its caption 30 pixels below the top edge.
#include <string>

#include "graphics/Renderable.h"

class GuiPanel : public Renderable {
public:
  GuiPanel(float x, float y, float z, std::string caption, float width, float height, bool highlighted);
  ~GuiPanel() override;

  void render() override;

  std::string caption;
};
