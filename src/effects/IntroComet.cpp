/*
 * Flies a comet along a fixed heading while its body spins freely. The tail is a separate
 * renderable, placed afresh on each tick from the heading and not from the body's rotation, so it
 * does not turn with the spin.
 */
#include "effects/IntroComet.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"
#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "platform/win32/CRandom.h"

namespace {

constexpr float INTRO_COMET_TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Brings the angle into 0 to 2 pi. It loops because one slow frame can pass a full turn: at the
// tail's 64 radians a second, 0.1 s adds 6.4.
float wrapAngle(float a) {
  while (a < 0.0f) a += INTRO_COMET_TWO_PI;
  while (a >= INTRO_COMET_TWO_PI) a -= INTRO_COMET_TWO_PI;
  return a;
}

}  // namespace

IntroComet::IntroComet(float x, float y, float z, float heading, float speed)
    : speed(speed), heading(heading), tailPhase(INTRO_COMET_TWO_PI * PropFrames::randomFraction()) {
  const float r = PropFrames::randomFraction();
  const float sign = (crtRand() & 1) ? 1.0f : -1.0f;
  // A quarter to half a radian a second, in either direction.
  spin = sign * (0.25f + 0.25f * r);
  setSkin(EffectResources::skin("comet:0"));
  tail.setSkin(EffectResources::skin("cometTail:0"));
  position = Vec3(x, y, z);
  updateVisual();
  rotation.z = INTRO_COMET_TWO_PI * PropFrames::randomFraction();
  updateVisual();
}

IntroComet::~IntroComet() = default;

void IntroComet::tick(double, double dt) {
  const float step = speed * static_cast<float>(dt);
  const float c = std::cos(heading), s = std::sin(heading);
  position = position + Vec3(step * c, step * s, 0.0f);
  updateVisual();
  rotation.z += spin * static_cast<float>(dt);
  updateVisual();
  const float L = 2.6f * scale.x;
  tailPhase = wrapAngle(tailPhase + 64.0f * static_cast<float>(dt));
  const float w = 1.0f + 0.1f * std::cos(tailPhase);
  // At body scale 1, L is 2.6 and the tail's position lies 156 units from the comet along its
  // heading.
  const Vec3 at = position + Vec3(60.0f * L * c, 60.0f * L * s, 0.0f);
  const Vec3 turn(0.0f, 0.0f, heading);
  const Vec3 size(w * L, L, 1.0f);
  tail.setTransform(nullptr, &at, &turn, &size);
  // An unseen tail is not enough, as a comet that starts outside the view and is still on its way
  // in has one too.
  if (!tail.bVisible && hasLeftView()) bDead = 1;
}

bool IntroComet::hasLeftView() const {
  Context* context = qov->currentContext;
  // With no camera to judge by, the comet is kept.
  if (!context || !context->camera) return false;
  Rect view;
  context->camera->getViewRect(view, 0.0f);
  const float c = std::cos(heading), s = std::sin(heading);
  // Past the right edge, heading 0 counts as gone, while heading pi is still coming in. A comet
  // flying straight up beside the view counts as gone, since it can never enter.
  return (position.x > view.right && c >= 0.0f) || (position.x < view.left && c <= 0.0f) ||
         (position.y > view.top && s >= 0.0f) || (position.y < view.bottom && s <= 0.0f);
}

void IntroComet::render() {
  Renderable::render();
  tail.render();
}
