/*
 * Turns a heading and a thrust value into a ship sprite and an exhaust flame. Each tick wraps the
 * heading, picks and mirrors the frame, then places the flame behind the hull; render draws the
 * exhaust first and the ship after it.
 */
#include "effects/IntroSpaceship.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "frontend/remapClamped.h"
#include "graphics/Texture.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;

}  // namespace

IntroSpaceship::IntroSpaceship() : thrust(0, 4.0f, true, false), frames(EffectResources::texture("spaceship360")) {
  thrust.set(1.0f);
}

IntroSpaceship::~IntroSpaceship() = default;

int IntroSpaceship::frameForHeading(float heading, int n, bool& bMirrored) {
  float a = heading;
  if (a < PI / 2) a += TWO_PI;
  // The turn is counted from pi/2. For n = 4, heading 0 gives 4.5, so k = 4: frame 1, unmirrored;
  // heading pi gives k = 1: frame 2, mirrored.
  const int k = static_cast<int>(remapClamped(0.0f, static_cast<float>(2 * n - 2), PI / 2, 5 * PI / 2, a));
  bMirrored = k < n;
  const int frame = bMirrored ? n - 1 - k : k + 1 - n;
  return std::clamp(frame, 0, n - 1);
}

void IntroSpaceship::tick(double time, double dt) {
  thrust.tick(time, dt);
  while (heading < 0.0f) heading += TWO_PI;
  while (heading >= TWO_PI) heading -= TWO_PI;
  bool bMirrored = false;
  const int frame = frameForHeading(heading, static_cast<int>(frames->frames.size()), bMirrored);
  const Vec3 shipScale(bMirrored ? -scale.x : scale.x, scale.y, scale.z);
  ship.setTransform(EffectResources::frame(frames, frame), &position, &rotation, &shipScale);
  // The nozzle sits 16 units times scale.y behind the ship, with the vertical part cut to three
  // quarters.
  const float d = -16.0f * scale.y;
  const Vec3 nozzle = position + Vec3(d * std::cos(heading), d * 0.75f * std::sin(heading), 0.0f);
  const Vec3 turn(0.0f, 0.0f, heading);
  exhaust.setTransform(nullptr, &nozzle, &turn, nullptr);
  exhaust.setThrust(16.0f * scale.y, thrust.value * scale.y);
  exhaust.tick(time, dt);
}

void IntroSpaceship::render() {
  exhaust.render();
  ship.render();
}
