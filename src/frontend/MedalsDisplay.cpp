/*
 * Builds a stack of picture copies as child renderables in the constructor, then animates it from
 * tick. Frame, texts and count are resolved once; afterwards highlight is the shared state, moved
 * by tick, which turns it into the scale, and read by render, which shows the texts only at its
 * upper end. updateVisual passes the display's transform to the children, so the stack follows the
 * display.
 */
#include "frontend/MedalsDisplay.h"

#include <algorithm>

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
struct CopyLook {
  float dx, dy;  // in quarters / eighths of the radius, see addCopies
  float scale;
  float brightness;
};
// Copy 0 on top, then two smaller, darker copies behind it.
constexpr CopyLook kCopies[3] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, -0.25f, 0.75f, 0.7f}, {-0.25f, -0.125f, 0.5f, 0.4f}};
}  // namespace

MedalsDisplay::MedalsDisplay(int32_t medalIndex, float x, float y, float z, int32_t count)
    : medalIndex(medalIndex), count(count) {
  QOV_ASSERT(medalIndex >= 0 && medalIndex < MEDAL_COUNT);
  position = Vec3(x, y, z);
  updateVisual();
  Texture* medals = static_cast<Texture*>(qov->resourceManager->find("medals", true));
  QOV_ASSERT(size_t(medalIndex) < medals->frames.size());
  setSkin(medals->frames[size_t(medalIndex)]);
  collisionSensitivity = 0.75f;
  bHasInvXform = 1;
  updateVisual();
  // The ids are consecutive: medalIndex is added to the first id of each block, so names, hints
  // and texture frames must all keep the same medal order.
  name = qov->language->get(TextId::MEDALWAVE30MULTIKILL + medalIndex);
  hint = qov->language->get(TextId::MEDALWAVE30MULTIKILLHINT + medalIndex);
  countText = stringFormat("\x0C %d", count);
  addCopies(pSkin);
}

MedalsDisplay::~MedalsDisplay() = default;

void MedalsDisplay::addCopies(Skin* frame) {
  if (count <= 0) {
    Renderable* copy = new Renderable;
    copy->setSkin(frame);
    appendChild(copy);
  } else {
    for (int i = 0; i < std::min(count, 3); ++i) {
      const CopyLook& look = kCopies[i];
      Renderable* copy = new Renderable;
      copy->position = Vec3(look.dx * radius, look.dy * radius, 0.0f);
      copy->scale = Vec3(look.scale, look.scale, look.scale);
      copy->color = gui::scaleRGB(0xFFFFFFFF, look.brightness);
      copy->setSkin(frame);
      // Prepending puts each further copy before the earlier ones: three or more wins leave the
      // children in the order 2, 1, 0, two wins 1, 0.
      prependChild(copy);
    }
  }
  updateVisual();
}

void MedalsDisplay::updateVisual() {
  Renderable::updateVisual();
  // The cast is unchecked, so only Renderables may be added as children.
  for (BasicLink* node = firstChild; node; node = node->next) static_cast<Renderable*>(node)->setPostXform(&xform);
}

void MedalsDisplay::tick(double time, double dt) {
  QovBase::tick(time, dt);
  // A count of 0 has exactly one child, which goes from white to UNWON_COLOUR over the first half
  // second.
  if (count == 0 && firstChild)
    static_cast<Renderable*>(firstChild)->color =
        lerpColor(0xFFFFFFFF, UNWON_COLOUR, float(std::clamp(time / 0.5, 0.0, 1.0)));
  Context* context = qov->currentContext;
  bool inside = context && isPointInsideSkin(context->pointer.x, context->pointer.y, context->pointer.z);
  highlight = std::clamp(highlight + (inside ? 4.0 : -4.0) * dt, 0.0, 1.0);
  double a = 1.0 - highlight;
  // Eases out: highlight 0 gives scale 0.75, 0.5 gives 0.9375 and 1 gives 1.0, so growth is
  // fastest at the start.
  setScale(float(0.75 + 0.25 * (1.0 - a * a)));
}

void MedalsDisplay::render() {
  QovBase::render();
  // The exact comparison works because the clamp in tick returns 1.0 itself once the limit is
  // reached.
  if (highlight == 1.0) {
    float bottom = -float(gui::screenHeight() / 2);
    gui::font("fontMedium")->print(0.0f, 30.0f + bottom, 0.0f, 0xFFFFFFFF, 36, name);
    gui::font("fontSmall")->print(0.0f, 10.0f + bottom, 0.0f, 0xFFA0A0A0, 36, hint);
  }
  if (count > 1)
    gui::font("fontMedium")
        ->print(float(int32_t(position.x)), float(int32_t(position.y)) - 0.8f * radius, position.z, 0xFFFFFFFF, 20,
                countText);
}
