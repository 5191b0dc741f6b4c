#pragma once
// Base of every clickable menu widget: a nine-patch frame with a caption that glows under the
// mouse pointer, shows its hint line at the bottom of the screen while hovered and latches a
// click for its screen, which polls wasClicked once per tick. Items react to the press of a
// mouse button, never to its release. Not a registered class: getClass answers Renderable's.
#include <cstdint>
#include <string>

#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class FontQuad;
class Texture;

class MenuItem : public Renderable {
public:
  enum { CAPTION_LEFT = 4, CAPTION_CENTRE = 5, CAPTION_RIGHT = 6, CAPTION_ABOVE = 8 };

  // Frame "gui-game-editbox" (borders 25, 0, 0, 25), width 256, caption left of the frame.
  MenuItem(float x, float y, float z, std::string caption, std::string hint);
  ~MenuItem() override;

  void tick(double t, double dt) override;
  void render() override;
  // Draws the item's value at its position; called between the frame and the hint.
  virtual void renderValue(Vec3 position);
  // Latches the click and plays "mouseClick".
  virtual void onClick();

  // New frames for the item (frame 0) and its glow (frame 1), owned by them.
  void setFrameTexture(Texture* texture, int border1, int border2, int border3, int border4);
  // Width of both frames; their height is kept.
  void setWidth(int width);
  // The latched click, cleared by the call.
  bool wasClicked();
  // The current context's pointer lies on the frame.
  bool isPointerInside();

  int32_t captionLocation = CAPTION_LEFT;
  uint8_t bDisabled = 0;
  uint8_t bHovered = 0;
  uint8_t bSelected = 0;
  std::string caption;
  std::string disabledHint;
  uint8_t bClicked = 0;
  double highlight = 0.0;
  uint32_t colourNormal = 0xFF80C0FF;
  uint32_t colourHover = 0xFFFFFFFF;
  uint32_t colourCurrent = 0xFFFFFFFF;
  uint32_t colourDisabled = 0xFF406080;
  std::string hint;
  FontQuad* font = nullptr;
  Renderable glow;

protected:
  // Draws text through a temporary Renderable at a world point with the item's rotation and scale.
  void drawTextAt(const Vec3& at, uint32_t color, int32_t alignment, const std::string& text, bool bShadow);
  // A local point of the frame taken to world space.
  Vec3 worldPoint(float localX, float localY);

private:
  void renderFrameShadow();
  void renderHint();
  void renderCaption();
};
