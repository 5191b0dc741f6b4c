/*
 * Shapes and animates one bolt: setShape picks the texture and lays out the pairs, and tick then
 * moves them while the bolt is visible.
 */
#include "effects/PlasmaArc.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/Quad.h"

namespace {
constexpr float PI = std::numbers::pi_v<float>;
}

PlasmaArc::PlasmaArc() {
  smooth = EffectResources::texture("plasmaSmooth");
  noise = EffectResources::texture("plasmaNoise");
  makeStrip(smooth, PAIRS);
  for (int i = 0; i < PAIRS; i++) {
    pairs[i].phase = 2 * PI * along(i, PAIRS);
    pairs[i].frequency = 4 * PI;
  }
}

void PlasmaArc::setShape(float length, float, uint8_t flag) {
  strip()->texture = flag ? noise : smooth;
  if (!layBase(pairs, PAIRS, length, thicknessFactor)) return;
  for (int i = 0; i < PAIRS; i++) {
    // The sine makes the swing largest midway: where along is 0.5, a length of 160 gives an
    // amplitude of 10.
    pairs[i].amplitude = std::sin(PI * along(i, PAIRS)) * length / 16;
    pairs[i].baseY = 0.0f;
  }
  finishShape();
}

void PlasmaArc::tick(double time, double dt) {
  Renderable::tick(time, dt);
  if (bHidden) return;
  // Passing the fraction of this keeps the phase in [0, 1): time 1.75 gives 3.5, then 0.5.
  float twice = 2.0f * static_cast<float>(time);
  writhe(pairs, PAIRS, thicknessFactor, dt, twice - std::floor(twice), false);
}
