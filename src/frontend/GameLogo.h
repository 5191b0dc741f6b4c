#pragma once
// The product logo: a title with a pulsing glow and, optionally, a subtitle 130 pixels below it
// that unfolds vertically between the second and third second. The logo's own position,
// rotation, scale and colour drive the four parts; its own skin is not drawn.
#include "graphics/FadingSprite.h"

class GameLogo : public FadingSprite {
public:
  explicit GameLogo(bool showSubtitle);
  ~GameLogo() override;

  void tick(double time, double dt) override;
  void render() override;
  void updateVisual() override;

  bool showSubtitle;
  Renderable title;
  Renderable titleGlow;
  Renderable subtitle;
  Renderable subtitleGlow;
};
