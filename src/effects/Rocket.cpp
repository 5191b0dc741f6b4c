/*
 * Flies a rocket by copying its motion controller's output, with puffs and an engine sound on the
 * drawing side. construct and explode send call objects that run local_construct and
 * local_explode, and a death leads from local_onDeath to explode. Without a controller the rocket
 * keeps its place and makes neither puffs nor sound.
 */
#include "effects/Rocket.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PlayCircle.h"
#include "effects/Explosion.h"
#include "effects/Smoke.h"
#include "enemies/MotionController.h"
#include "game/GameController.h"
#include "net/ClientScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Rocket, Enemy);

namespace {

class RocketConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(RocketConstruct)
public:
  using WeaponsCall::WeaponsCall;
  // This must name the class that execute casts to.
  RuntimeClass* targetClass() override { return &Rocket::classRecord; }
  void execute() override { static_cast<Rocket*>(target)->local_construct(); }
};

class RocketExplode : public WeaponsCall {
  QOV_DECLARE_CLASS(RocketExplode)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &Rocket::classRecord; }
  void execute() override { static_cast<Rocket*>(target)->local_explode(); }
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(RocketConstruct, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS(RocketExplode, WeaponsCall);

Rocket::Rocket() {
  points = 2500;
  setSkin(EffectResources::skin("rocket:0"));
  setLoot(5, 1.0f, 1);
}

Rocket::~Rocket() = default;

void Rocket::construct() { RocketConstruct(this).call(); }

void Rocket::explode() { RocketExplode(this).call(); }

void Rocket::local_construct() {
  Enemy::local_construct();
  setHealth(planetScaled(100, 200));
  PlayCircle::attachTo(this, 0.0f, 0.0f, 0.0f, 24.0f);
}

void Rocket::tick(double time, double dt) {
  if (motionController) {
    // The controller runs first, so that the position, puffs and sound below belong to this tick.
    motionController->tick(time, dt);
    position = motionController->outputPosition;
    updateVisual();
  }
  {
    ClientScope scope;
    if (!scope.isServer && motionController) {
      const float h = motionController->outputRotation;
      rotation.z = h;
      updateVisual();
      puffTimer += dt;
      if (puffTimer >= puffInterval) {
        // The timer restarts from 0 and drops any excess, so a tick makes at most one puff: with
        // ticks of 0.02 s and the default interval, one comes after 0.06 s.
        puffTimer = 0.0;
        // Points opposite to the flight: at heading 0 the puff appears 25 units to the negative x
        // side.
        const float back = h + std::numbers::pi_v<float>;
        const Vec3 at = motionController->outputPosition + Vec3(25.0f * std::cos(back), 25.0f * std::sin(back), 0.0f);
        if (QovBase* layer = clientLayer(&GameController::layerLowEffects))
          layer->prependChild(new Explosion(1, at.x, at.y, at.z, 10.0f, 50.0f, back, std::numbers::pi_v<float> / 256,
                                                   2.0, 2.0, 1.0f, 2.0f, 0xFFFF8080));
      }
      // Judged now: the flag the last render left is stale (or unset on the first tick).
      if (bSoundPending && isVisible()) {
        playSoundNamedAt("rocketSound", position.x, position.y, position.z, -0.25f, 0.25f);
        // Nothing in this class sets the flag again, so one rocket asks for its sound once.
        bSoundPending = false;
      }
    }
  }
  Enemy::tick(time, dt);
}

void Rocket::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  // Goes through the replicated call and not straight to local_explode, so the blast is shown on
  // the other peers too.
  explode();
}

void Rocket::local_explode() {
  QovBase* layer = clientLayer(&GameController::layerEffects);
  // Without a client layer the sound and the screen shake are skipped along with the smoke.
  if (!layer) return;
  const float pi = std::numbers::pi_v<float>;
  // Two bursts share one centre: the dark one reaches 100 units with larger particles, the lighter
  // one, added after it, stays within 80.
  layer->appendChild(new Smoke(5, position.x, position.y, position.z, 20.0f, 100.0f, 0.0f, pi, 2.0, 2.0, 3.0f, 4.0f,
                               0xFF606060));
  layer->appendChild(new Smoke(5, position.x, position.y, position.z, 20.0f, 80.0f, 0.0f, pi, 2.0, 2.0, 2.0f, 3.0f,
                               0xFFA0A0A0));
  playSoundNamedAt("explosionMedium", position.x, position.y, position.z, -0.25f, -0.25f);
  if (GameController* gc = GameController::current()) gc->local_shakeScreen(0.06f, 0.35f);
}
