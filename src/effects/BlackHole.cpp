/*
 * Tops up the streaks, then ticks the base and sets spin and size from the clock; rendering draws
 * the streaks first so the disc covers them.
 */
#include "effects/BlackHole.h"

#include <algorithm>
#include <cmath>

#include "effects/BlackHolePull.h"
#include "effects/EffectResources.h"

BlackHole::BlackHole(float x, float y, float z) : centre(x, y, z) {
  setTransform(EffectResources::skin("blackHole:0"), &centre, nullptr, nullptr);
}

void BlackHole::tick(double time, double dt) {
  double t = timeInState;
  // The count is (2t + 1) squared, cut to a whole number: 1 at 0 s, 4 at 0.5 s, 9 at 1 s, and the
  // cap of 25 from 2 s.
  int wanted = static_cast<int>(std::min(std::trunc((2 * t + 1) * (2 * t + 1)), double{MAX_PULLS}));
  EnergyPull::topUp<BlackHolePull>(this, wanted, centre);
  Renderable::tick(time, dt);
  rotation.z = -static_cast<float>(time);
  float s = static_cast<float>(std::min(timeInState, 2.0));
  scale = Vec3(s, s, s);
  updateVisual();
}

void BlackHole::render() {
  QovBase::render();
  Renderable::render();
}
