/*
 * Looks up a theme's texture by name and cuts three frames from it for a widget. The derived
 * themes choose the name in setStyle and leave the rest to this code.
 */
#include "frontend/GUItheme.h"

#include <algorithm>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/GUIthemedWidget.h"
#include "graphics/FrameSkin.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"

namespace {
FrameSkin* makeFrame(Texture* texture, size_t frame, const int32_t (&borders)[4]) {
  auto* skin = new FrameSkin(static_cast<Quad*>(texture->frames[frame]));
  skin->setBorders(borders[0], borders[1], borders[2], borders[3]);
  return skin;
}

void deleteFrame(FrameSkin*& frame) {
  // Null is accepted, because a widget's frames are null until its first style.
  if (frame) frame->destroy();
  frame = nullptr;
}
}  // namespace

GUItheme::GUItheme(const int32_t (&initial)[7], FontQuad* font) : font(font) {
  std::copy(std::begin(initial), std::end(initial), values);
}

GUItheme::~GUItheme() = default;

void GUItheme::applyStyleTexture(GUIthemedWidget* widget, const char* textureName) {
  applyFrameStyle(widget, static_cast<Texture*>(qov->resourceManager->find(textureName)));
}

void applyFrameStyle(GUIthemedWidget* widget, Texture* texture) {
  QOV_ASSERT(texture->frames.size() >= 3);
  // The widget owns its frames, so the old ones go before their pointers are overwritten. The new
  // ones take widget->borders as they are now; a later change of the borders needs another call.
  deleteFrame(widget->firstFrame);
  deleteFrame(widget->thirdFrame);
  deleteFrame(widget->secondFrame);
  widget->firstFrame = makeFrame(texture, 1, widget->borders);
  widget->thirdFrame = makeFrame(texture, 0, widget->borders);
  widget->secondFrame = makeFrame(texture, 2, widget->borders);
}
