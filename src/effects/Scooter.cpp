/*
 * Drives a scooter along its controller's path and picks a picture for its heading. Each tick
 * copies the position, then on the drawing side wraps the heading, turns it into a frame index
 * and, when the timer is due, leaves a puff behind. The texture is looked up once, in the
 * constructor, and may be null; movement and puffs go on without it.
 */
#include "effects/Scooter.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PlayCircle.h"
#include "effects/Smoke.h"
#include "enemies/MotionController.h"
#include "game/GameController.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Scooter, Enemy);

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;

class ScooterConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(ScooterConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &Scooter::classRecord; }
  void execute() override { static_cast<Scooter*>(target)->local_construct(); }
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(ScooterConstruct, WeaponsCall);

Scooter::Scooter() : frames(static_cast<Texture*>(qov->resourceManager->find("scooter", false))) {
  points = 1000;
  // The game never spawns a scooter and does not load its texture: without it the scooter has no picture.
  if (!frames) qovLog("Scooter", "WARNING: resource 'scooter' is not loaded; the scooter has no picture.");
}

Scooter::~Scooter() = default;

void Scooter::construct() { ScooterConstruct(this).call(); }

void Scooter::local_construct() {
  Enemy::local_construct();
  setHealth(100);
  PlayCircle::attachTo(this, 0.0f, -8.0f, 0.0f, 16.0f);
}

int Scooter::frameForHeading(float h, int n) {
  // With n = 0 the second loop below would subtract 0 for ever.
  if (n <= 0) return 0;
  // With n = 7 a sector is pi/4: h = 1.7 gives frame 2, while h = 6 falls in the eighth sector,
  // index 7, and wraps to 0.
  const float step = TWO_PI / static_cast<float>(n + 1);
  int index = static_cast<int>(h / step);
  while (index < 0) index += n;
  while (index >= n) index -= n;
  return index;
}

void Scooter::tick(double time, double dt) {
  if (motionController) {
    motionController->tick(time, dt);
    position = motionController->outputPosition;
    updateVisual();
  }
  {
    ClientScope scope;
    if (!scope.isServer && motionController) {
      // The heading is wrapped into [0, 2 pi) because the choice of layer below compares it with
      // PI.
      float h = motionController->outputRotation;
      while (h < 0.0f) h += TWO_PI;
      while (h >= TWO_PI) h -= TWO_PI;
      const int n = frames ? static_cast<int>(frames->frames.size()) : 0;
      const int index = frameForHeading(h, n);
      Skin* frame = n > 0 ? EffectResources::frame(frames, index) : nullptr;
      // The skin is changed only when the heading has moved on to another frame.
      if (frame && frame != pSkin) {
        setSkin(frame);
        updateVisual();
      }
      puffTimer += dt;
      if (puffTimer >= puffInterval) {
        puffTimer = 0.0;
        // Uses the angle of the frame shown, not h, so the puff lines up with the picture: index 2
        // of 7 frames gives pi/2, plus PI for the rear.
        const float a = static_cast<float>(index) * (TWO_PI / static_cast<float>(n + 1)) + PI;
        // The puffs lie on a flattened circle, 25 units across and 15 along y from its centre,
        // which is shifted by -6 in y.
        const Vec3 at = motionController->outputPosition + Vec3(25.0f * std::cos(a), -6.0f + 15.0f * std::sin(a), 0.0f);
        QovBase* layer = clientLayer(h < PI ? &GameController::layerEffects : &GameController::layerLowEffects);
        if (layer) {
          auto* puff = new Smoke(1, at.x, at.y, at.z, 10.0f, 12.0f, h + PI, PI / 256, 2.0, 2.0, 1.0f, 1.0f, 0xFF808080);
          // This test must agree with the one that chose the layer: a puff goes first in
          // layerEffects or last in layerLowEffects.
          if (h < PI)
            layer->prependChild(puff);
          else
            layer->appendChild(puff);
        }
      }
    }
  }
  Enemy::tick(time, dt);
}
