/*
 * Draws a captioned bar that grows into a framed panel. While closed, tick tests the pointer of
 * the current context, fades the highlight and waits for a press; children get no tick or render.
 * Once expand has run, both calls pass on to the children and the hover test stops.
 */
#include "frontend/GuiExpandingPanel.h"

#include <algorithm>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/FrameSkin.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "input/QovInput.h"

GuiExpandingPanel::GuiExpandingPanel(float x, float y, float z, std::string caption, float width, float height,
                                     bool bHighlighted)
    : caption(std::move(caption)), fullHeight(height) {
  bHasInvXform = 1;
  bOwnsSkin = 1;
  const char* frame = bHighlighted ? "gui-game-button:2" : "gui-game-button:0";
  FrameSkin* skin = new FrameSkin(static_cast<Quad*>(qov->resourceManager->find(frame, true)));
  skin->setBorders(25, 20, 20, 25);
  skin->setSize(width, 50.0f);
  // y grows upwards, so bar and open panel share a top edge: with height 300 the 50-high bar is
  // centred at y + 125 and both end at y + 150.
  position = Vec3(x, y + height / 2 - 25.0f, z);
  setSkin(skin);
}

GuiExpandingPanel::~GuiExpandingPanel() = default;

void GuiExpandingPanel::tick(double t, double dt) {
  if (bExpanded) {
    QovBase::tick(t, dt);
    return;
  }
  Context* context = qov->currentContext;
  bHovered = context && isPointInsideSkin(context->pointer.x, context->pointer.y, context->pointer.z) ? 1 : 0;
  // At 4 per second a full fade takes a quarter of a second, whatever the frame rate.
  highlight = std::clamp(highlight + (bHovered ? 4.0 : -4.0) * dt, 0.0, 1.0);
  if (bHovered && qov->input && qov->input->isMouseButtonHit()) expand();
}

void GuiExpandingPanel::expand() {
  bExpanded = 1;
  // Undoes the constructor's offset. The move is relative, so it must happen once per panel; tick
  // gets here only while closed.
  position.y -= fullHeight / 2 - 25.0f;
  static_cast<FrameSkin*>(pSkin)->setSize(pSkin->width, fullHeight);
  updateVisual();
}

void GuiExpandingPanel::render() {
  Renderable::render();
  FontQuad* medium = gui::font("fontMedium");
  float w = pSkin->width, h = pSkin->height;
  medium->print(position.x, position.y + h / 2 - 25.0f, position.z, gui::TITLE_COLOUR, 0x14, caption);
  if (!bExpanded) {
    medium->print(position.x + w / 2 - 25.0f, position.y + h / 2 - 25.0f, position.z,
                  lerpColor(gui::TITLE_COLOUR, 0xFFFFFFFF, float(highlight)), 0x18, gui::glyph(11));
    return;
  }
  QovBase::render();
}
