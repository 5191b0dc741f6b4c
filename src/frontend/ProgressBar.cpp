/*
 * Shows a fraction by cutting the fill frame's texture range and rebuilding a quad from it. The
 * fill is a separate Renderable rather than a child, so the bar passes on its colour and transform
 * itself.
 */
#include "frontend/ProgressBar.h"

#include <algorithm>

#include "engine/ErrorManager.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

ProgressBar::ProgressBar(Texture* texture, int32_t backgroundFrame, int32_t fillFrame)
    : texture(texture), fillFrame(fillFrame) {
  QOV_ASSERT(fillFrame >= 0 && size_t(fillFrame) < texture->frames.size());
  if (backgroundFrame >= 0) setSkin(texture->frames[size_t(backgroundFrame)]);
  bSkipVisibility = 1;
  auto* quad = new Quad(texture);
  quad->rebuild();
  quad->origin = Vec3(-0.5f * quad->width, 0.0f, 0.0f);
  fill.pSkin = quad;
  fill.bOwnsSkin = 1;
  fill.bSkipVisibility = 1;
  // Uses the full frame's width, so the anchor does not depend on the value.
  fill.setPosition(-0.5f * texture->frames[size_t(fillFrame)]->width, 0.0f, 0.0f);
  setValue(0.0f);
}

ProgressBar::~ProgressBar() = default;

Quad* ProgressBar::fillQuad() { return static_cast<Quad*>(fill.pSkin); }

void ProgressBar::setValue(float v) {
  value = std::clamp(v, 0.0f, 1.0f);
  const auto* frame = static_cast<const Quad*>(texture->frames[size_t(fillFrame)]);
  Quad* quad = fillQuad();
  quad->u0 = frame->u0;
  quad->v0 = frame->v0;
  // With u0 = 0.25, u1 = 0.75 and value 0.5, the cut falls at 0.5.
  quad->u1 = frame->u0 + (frame->u1 - frame->u0) * value;
  quad->v1 = frame->v1;
  quad->rebuild();
  // Taken again after the rebuild, because the origin depends on the new width.
  quad->origin = Vec3(-0.5f * quad->width, 0.0f, 0.0f);
  updateVisual();
}

void ProgressBar::render() {
  if (bHidden) return;
  Renderable::render();
  fill.color = color;
  fill.render();
}

void ProgressBar::updateVisual() {
  Renderable::updateVisual();
  fill.setPostXform(&xform);
}
