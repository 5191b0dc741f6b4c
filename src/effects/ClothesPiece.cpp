/*
 * Picks a random throw and spin in the constructor, then integrates both by hand on each tick.
 */
#include "effects/ClothesPiece.h"

#include <numbers>

#include "graphics/ParticleEasing.h"
#include "platform/win32/CRandom.h"

namespace {
constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
constexpr float GRAVITY = 256.0f;
constexpr float LOGICAL_VIEW_HEIGHT = 600.0f;  // falling objects leave below -300
}  // namespace

ClothesPiece::ClothesPiece(Skin* skin, float x, float y, float z) {
  float r1 = particleRandom();
  float r2 = particleRandom();
  // Sideways speed lies between -256 and 256, upward speed between 128 and 256.
  velocity = Vec3(512 * r2 - 256, 128 + 128 * r1, 0.0f);
  float r3 = particleRandom();
  // One to two full turns per second; the coin toss below picks the direction.
  spinRate = TWO_PI + TWO_PI * r3;
  if ((crtRand() & 1) == 0) spinRate = -spinRate;
  Vec3 at(x, y, z);
  setTransform(skin, &at, nullptr, nullptr);
}

void ClothesPiece::tick(double, double dt) {
  float step = static_cast<float>(dt);
  spinAngle += spinRate * step;
  velocity.y -= GRAVITY * step;
  Vec3 at = position + velocity * step;
  Vec3 turn(0.0f, 0.0f, spinAngle);
  setTransform(nullptr, &at, &turn, nullptr);
  calcVisibility();
  // Both tests are needed: a piece can be out of sight while still above the bottom edge, and may
  // yet fall back into view.
  if (position.y < -LOGICAL_VIEW_HEIGHT / 2 && !bVisible) bDead = 1;
}
