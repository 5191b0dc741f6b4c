/*
 * Builds a fixed-size frame from a button image and prints a caption over it; the frame is drawn
 * first so that the text lies on top.
 */
#include "frontend/GuiPanel.h"

#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/FrameSkin.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"

GuiPanel::GuiPanel(float x, float y, float z, std::string caption, float width, float height, bool highlighted)
    : caption(std::move(caption)) {
  position = Vec3(x, y, z);
  updateVisual();
  bOwnsSkin = 1;
  const char* frame = highlighted ? "gui-game-button:2" : "gui-game-button:0";
  FrameSkin* skin = new FrameSkin(static_cast<Quad*>(qov->resourceManager->find(frame, true)));
  skin->setBorders(25, 20, 20, 25);
  skin->setSize(width, height);
  setSkin(skin);
}

GuiPanel::~GuiPanel() = default;

void GuiPanel::render() {
  Renderable::render();
  // Measured from the centre with y upwards: in a panel 200 high the caption stands 70 above
  // position.y.
  gui::font("fontMedium")
      ->print(position.x, position.y + pSkin->height / 2 - 30.0f, position.z, gui::TITLE_COLOUR, 20, caption);
}
