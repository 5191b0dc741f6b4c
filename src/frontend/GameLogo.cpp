/*
 * Draws the logo from four parts that are members, not children, so this class passes everything
 * on to them itself. Each tick lets the base class work out the colour first, then copies it to
 * the parts and derives the glow and the unfolding from it and from the time in the state.
 */
#include "frontend/GameLogo.h"

#include <algorithm>
#include <cmath>

#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

namespace {
Skin* logoFrame(const char* name) { return static_cast<Skin*>(qov->resourceManager->find(name, true)); }
}  // namespace

GameLogo::GameLogo(bool showSubtitle) : showSubtitle(showSubtitle) {
  delay = 0.0;
  duration = 999999.0;
  fadeIn = 0.0;
  fadeOut = 0.0;
  elapsed = 0.0;
  for (Renderable* part : {&title, &titleGlow, &subtitle, &subtitleGlow}) part->bSkipVisibility = 1;
  title.setSkin(logoFrame("logo:1"));
  titleGlow.setSkin(logoFrame("logo:0"));
  subtitle.setSkin(logoFrame("logo:3"));
  subtitleGlow.setSkin(logoFrame("logo:2"));
  subtitle.setPosition(0.0f, -130.0f, 0.0f);
  subtitleGlow.setPosition(0.0f, -130.0f, 0.0f);
  updateVisual();
}

GameLogo::~GameLogo() = default;

void GameLogo::tick(double time, double dt) {
  FadingSprite::tick(time, dt);
  title.color = color;
  subtitle.color = color;
  // Swings between 0.5 and 1 about every 3.14 seconds: a logo alpha of 200 gives a glow alpha from
  // 100 to 200.
  double pulse = 0.75 + 0.25 * std::sin(2.0 * time);
  uint32_t glowAlpha = uint32_t(int32_t(double(color.getA()) * pulse));
  titleGlow.color.setA(glowAlpha);
  subtitleGlow.color.setA(glowAlpha);
  // The unfolding slows down towards its end: at 2.5 seconds u is 0.5 and the height is already
  // 0.75.
  double u = std::clamp(timeInState - 2.0, 0.0, 1.0);
  Vec3 unfold(1.0f, float(1.0 - (1.0 - u) * (1.0 - u)), 1.0f);
  subtitle.setTransform(nullptr, nullptr, nullptr, &unfold);
  subtitleGlow.setTransform(nullptr, nullptr, nullptr, &unfold);
}

void GameLogo::render() {
  // Each glow is drawn before its text, so that the text lies on top.
  titleGlow.render();
  title.render();
  if (!showSubtitle) return;
  subtitleGlow.render();
  subtitle.render();
}

void GameLogo::updateVisual() {
  FadingSprite::updateVisual();
  for (Renderable* part : {&title, &titleGlow, &subtitle, &subtitleGlow}) part->setPostXform(&xform);
}
