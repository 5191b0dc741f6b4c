/*
 * Draws a growing flare from two copies of one skin that turn in opposite directions, and asks for
 * more EnergyPull effects as time passes. Each tick updates the count, then the transforms that
 * render uses.
 */
#include "effects/BigFlare.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectResources.h"
#include "effects/EnergyPull.h"

BigFlare::BigFlare(float x, float y, float z, double rate) : centre(x, y, z), rate(rate) {
  Skin* flare = EffectResources::skin("flareBig:0");
  color = 0xFF00C0FF;
  setTransform(flare, &centre, nullptr, nullptr);
  layer.color = 0xFF0080FF;
  layer.setTransform(flare, &centre, nullptr, nullptr);
}

void BigFlare::tick(double time, double dt) {
  double t = timeInState;
  double root = rate * t + 1;
  // The count grows with the square of time: at rate 1 it is 1 at the start and 4 after one
  // second, up to MAX_PULLS. Capping before the cast keeps a large value from overflowing the int.
  int wanted = static_cast<int>(std::min(std::trunc(root * root), double{MAX_PULLS}));
  EnergyPull::topUp<EnergyPull>(this, wanted, centre);
  Renderable::tick(time, dt);
  // The scale equals the seconds in this state and stops growing at 2.
  float s = static_cast<float>(std::min(timeInState, 2.0));
  Vec3 size(s, s, s);
  Vec3 turn(0.0f, 0.0f, static_cast<float>(time));
  Vec3 counterTurn(0.0f, 0.0f, -static_cast<float>(time));
  setTransform(nullptr, nullptr, &turn, &size);
  layer.setTransform(nullptr, nullptr, &counterTurn, &size);
}

void BigFlare::render() {
  // Drawn first, so the flare itself comes over the counter-turning layer.
  layer.render();
  QovBase::render();
  Renderable::render();
}
