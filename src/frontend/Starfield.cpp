/*
 * Draws one image repeatedly by moving this object from tile to tile across the camera's view. Its
 * position therefore holds the last tile drawn, not a place of its own.
 */
#include "frontend/Starfield.h"

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "frontend/Global.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "input/QovInput.h"

Starfield::Starfield(bool bHyperspace) : bHyperspace(bHyperspace) {
  setSkin(static_cast<Skin*>(qov->resourceManager->find(bHyperspace ? "starfieldHyperspace:0" : "starfield:0")));
}

Starfield::~Starfield() = default;

// The int conversion cuts towards zero, so negative edges need one step more: left -100 with w 256
// gives tile -1 and x = -256. An edge exactly on a negative grid line gives one spare tile outside
// the view.
void Starfield::firstTile(const Rect& view, float w, float h, float& x, float& y) {
  int ix = int(view.left / w), iy = int(view.bottom / h);
  if (view.left < 0.0f) --ix;
  if (view.bottom < 0.0f) --iy;
  x = float(ix) * w;
  y = float(iy) * h;
}

void Starfield::render() {
  if (qov->pQovGraphics->bAlphaCapture) return;
  if (bHyperspace && getDetailSetting() == 0) return;
  if ((color >> 24) == 0) return;
  Rect view;
  qov->currentContext->camera->getViewRect(view, 0.0f);
  const QovInput* input = qov->input;
  // While this key combination applies, the view is filled with black instead of stars.
  if (input && input->isKeyDown(QovInput::KEY_RSHIFT) && input->isKeyHit(QovInput::KEY_F9)) {
    view.drawFilled(0xFF000000);
    return;
  }
  float w = pSkin->width, h = pSkin->height, x0 = 0.0f, y0 = 0.0f;
  firstTile(view, w, h, x0, y0);
  for (float y = y0; y < view.top; y += h)
    for (float x = x0; x < view.right; x += w) {
      position = Vec3(x, y, 0.0f);
      updateVisual();
      Renderable::render();
    }
}
