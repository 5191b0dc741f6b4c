/*
 * Runs the splat on its time in state: a quarter second of impact changes just the scales of the
 * two layers, then the splat stretches and falls with growing speed. The layers hang on the
 * splat's transform, so a change of position shows on them once updateVisual has run.
 */
#include "effects/EggSplat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/Sound.h"
#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"

namespace {
constexpr float PI = std::numbers::pi_v<float>;
constexpr double IMPACT = 0.25;
constexpr double SQUEAK_AT = 0.5;
constexpr double SLIDE = 4.75;
constexpr float SLIDE_ACCELERATION = 150.0f;
constexpr float POP = 0.7072135785007072f;
}  // namespace

EggSplat::EggSplat(float x, float y, float z, float scale) {
  whiteLayer.setSkin(EffectResources::skin("splatWhite:0"));
  whiteLayer.rotation.z = PI / 4 * particleRandom() - PI / 8;
  zidiLayer.setSkin(EffectResources::skin("splatZidi:0"));
  zidiLayer.rotation.z = PI / 2 * particleRandom() - PI / 4;
  position = Vec3(x, y, z);
  this->scale = Vec3(scale, scale, 1.0f);
  updateVisual();
  EffectResources::sound("eggSplat")->playAtFrequency(1.0f + pitchForScale(scale) + 0.25f * particleRandom());
}

EggSplat::~EggSplat() = default;

float EggSplat::pitchForScale(float scale) { return -0.5f * std::clamp(scale - 0.5f, 0.0f, 1.0f); }

void EggSplat::updateVisual() {
  Renderable::updateVisual();
  whiteLayer.setPostXform(&xform);
  zidiLayer.setPostXform(&xform);
}

void EggSplat::tick(double time, double dt) {
  Renderable::tick(time, dt);
  double t = timeInState;
  // Compares this tick's time with the last one's, so the squeak sounds once: with dt 0.02 it
  // fires at t = 0.51, as 0.49 lay before the mark.
  if (t >= SQUEAK_AT && t - dt < SQUEAK_AT)
    EffectResources::sound("glassSqueak")->playAtFrequency(0.75f + 0.25f * particleRandom());
  if (t < IMPACT) {
    float p = static_cast<float>(t / IMPACT);
    // Starts at half size, peaks near 1.21 at p = 2/3 and ends at 1.0, because POP times sin(135
    // degrees) is 0.5. The slide can then start without a jump.
    whiteLayer.setScale(0.5f + POP * std::sin(3 * PI / 4 * p));
    float s = 1.0f + std::sin(2 * PI * p) * 0.25f * (1.0f - p);
    // Height is the inverse of width, so the wobble keeps the layer's area.
    zidiLayer.scale = Vec3(s, 1.0f / s, 1.0f);
    zidiLayer.updateVisual();
    return;
  }
  // Grows from 0 to 1 over the slide; at 1 the white layer is 0.8 wide and 2 high.
  float a = std::sin(PI / 2 * static_cast<float>((t - IMPACT) / SLIDE));
  whiteLayer.setStretch(1.0f / (1.0f + 0.25f * a), 1.0f + a, 1.0f);
  zidiLayer.setPosition(0.0f, 150.0f * a, 0.0f);
  velocity.y -= SLIDE_ACCELERATION * static_cast<float>(dt);
  position += velocity * static_cast<float>(dt);
  updateVisual();
  whiteLayer.calcVisibility();
  // Tested in the slide alone, so a splat out of view during the impact still lives on.
  if (!whiteLayer.bVisible) bDead = 1;
}

void EggSplat::render() {
  whiteLayer.render();
  zidiLayer.render();
}
