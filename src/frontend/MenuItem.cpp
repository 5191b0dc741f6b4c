/*
 * Runs the hover, click and drawing cycle that the derived items build on. tick turns the pointer
 * position into bHovered, then highlight, then colourCurrent; render reads these to draw shadow,
 * frame, glow, value, hint and caption in that order. The item and its glow are two renderables
 * with a skin each, so frame and width changes are applied to both. A click stays latched in
 * bClicked from onClick until wasClicked collects it.
 */
#include "frontend/MenuItem.h"

#include <algorithm>

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/FrameSkin.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"

namespace {
constexpr uint32_t kMenuItemShadowColour = 0x40000000;
constexpr int32_t kAlignHint = FontQuad::ALIGN_CENTRE_X | FontQuad::ALIGN_BOTTOM;

// Returns a new FrameSkin that the caller has to own; replaceOwnedSkin takes it over.
FrameSkin* frameOf(Texture* texture, size_t index, int b1, int b2, int b3, int b4) {
  QOV_ASSERT(index < texture->frames.size());
  FrameSkin* skin = new FrameSkin(static_cast<Quad*>(texture->frames[index]));
  skin->setBorders(b1, b2, b3, b4);
  return skin;
}

// Destroys the old skin only if the owner owned it, and clears pSkin before setSkin so that no
// destroyed skin is still referenced there.
void replaceOwnedSkin(Renderable& owner, FrameSkin* skin) {
  if (owner.bOwnsSkin && owner.pSkin) owner.pSkin->destroy();
  owner.pSkin = nullptr;
  owner.bOwnsSkin = 1;
  owner.setSkin(skin);
}
}  // namespace

MenuItem::MenuItem(float x, float y, float z, std::string caption, std::string hint)
    : caption(std::move(caption)), hint(std::move(hint)), font(gui::font("fontMedium")) {
  bHasInvXform = 1;
  position = Vec3(x, y, z);
  glow.position = position;
  glow.bSkipVisibility = 1;
  // The frames must exist before setWidth, which casts and uses both skins without a null check.
  setFrameTexture(static_cast<Texture*>(qov->resourceManager->find("gui-game-editbox", true)), 25, 0, 0, 25);
  setWidth(256);
}

MenuItem::~MenuItem() = default;

void MenuItem::setFrameTexture(Texture* texture, int border1, int border2, int border3, int border4) {
  replaceOwnedSkin(*this, frameOf(texture, 0, border1, border2, border3, border4));
  replaceOwnedSkin(glow, frameOf(texture, 1, border1, border2, border3, border4));
}

void MenuItem::setWidth(int width) {
  static_cast<FrameSkin*>(pSkin)->setSize(float(width), -1.0f);
  static_cast<FrameSkin*>(glow.pSkin)->setSize(float(width), -1.0f);
  updateVisual();
  glow.updateVisual();
}

bool MenuItem::wasClicked() {
  bool clicked = bClicked != 0;
  bClicked = 0;
  return clicked;
}

bool MenuItem::isPointerInside() {
  Context* context = qov->currentContext;
  return context && isPointInsideSkin(context->pointer.x, context->pointer.y, context->pointer.z);
}

void MenuItem::onClick() {
  bClicked = 1;
  gui::playSound("mouseClick");
}

void MenuItem::tick(double t, double dt) {
  QovBase::tick(t, dt);
  bHovered = isPointerInside() ? 1 : 0;
  // Selection counts as hovering wherever the pointer is, so a selected item glows and shows its
  // hint, and derived items that test bHovered react to a press.
  if (bSelected) bHovered = 1;
  // Four units per second: a full fade takes a quarter of a second whatever the frame rate, and a
  // tick of 0.1 s moves it by 0.4.
  highlight = std::clamp(highlight + (bHovered ? 4.0 : -4.0) * dt, 0.0, 1.0);
  colourCurrent = bDisabled ? colourDisabled : lerpColor(colourNormal, colourHover, float(highlight));
}

void MenuItem::renderValue(Vec3) {}

void MenuItem::render() {
  if (bHidden) return;
  renderFrameShadow();
  Renderable::render();
  if (!bDisabled && highlight > 0.0) {
    // The glow is a separate object, not a child, so it takes over the current scale before
    // drawing; highlight becomes its alpha, 0.5 giving 127.
    glow.scale = scale;
    glow.updateVisual();
    glow.color.setA(uint32_t(int32_t(255.0 * highlight)));
    glow.render();
  }
  renderValue(position);
  renderHint();
  renderCaption();
}

void MenuItem::renderFrameShadow() {
  if (!gui::shadowsOn()) return;
  Renderable shadow;
  shadow.bSkipVisibility = 1;
  shadow.color = kMenuItemShadowColour;
  // The shadow is the same skin drawn 4 units lower, before the frame so that the frame covers it.
  Vec3 at(position.x, position.y - 4.0f, position.z);
  shadow.setTransform(pSkin, &at, &rotation, &scale);
  shadow.render();
}

void MenuItem::renderHint() {
  if (!bHovered) return;
  FontQuad* small = gui::font("fontSmall");
  // Four units above the bottom edge, with the origin at mid-screen: a height of 768 gives -380.
  float y = float(4 - gui::screenHeight() / 2);
  if (bDisabled)
    small->print(0.0f, y, 0.0f, 0xFFFFFFFF, kAlignHint, disabledHint);
  else
    small->printShadowed(0.0f, y, 0.0f, 0xFFFFFFFF, kAlignHint, hint, 0.0f, -1.0f, 0.0f, 0xFF000000);
}

void MenuItem::renderCaption() {
  float w = pSkin->width, h = pSkin->height;
  float ax = 0.0f, ay = 0.0f;
  int32_t alignment = 0;
  // Picks the anchor in the frame's own coordinates, 5 units outside the chosen edge. For a frame
  // 256 wide, the left caption is anchored at x = -133 and the right one at 133.
  switch (captionLocation) {
    case CAPTION_CENTRE: alignment = 0x14; break;
    case CAPTION_LEFT: ax = -w / 2 - 5; alignment = 0x18; break;
    case CAPTION_RIGHT: ax = w / 2 + 5; alignment = 0x12; break;
    case CAPTION_ABOVE: ay = h / 2 + 5; alignment = 0x24; break;
    default:
      ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Invalid caption location.",
                          "MenuItem::render", "MenuItem", 128);
  }
  drawTextAt(worldPoint(ax, ay), colourCurrent, alignment, caption, !bDisabled);
}

Vec3 MenuItem::worldPoint(float localX, float localY) {
  Vec3 world;
  local2world(world, Vec3(localX, localY, 0.0f));
  return world;
}

void MenuItem::drawTextAt(const Vec3& at, uint32_t color, int32_t alignment, const std::string& text, bool bShadow) {
  Renderable carrier;
  carrier.bSkipVisibility = 1;
  carrier.color = color;
  // The carrier has no skin; it only lends position, rotation, scale and colour to the font for
  // this one call.
  carrier.setTransform(nullptr, &at, &rotation, &scale);
  if (bShadow)
    font->drawTextShadowed(&carrier, alignment, text, 0.0f, -4.0f, 0.0f, kMenuItemShadowColour);
  else
    font->drawText(&carrier, alignment, text);
}
