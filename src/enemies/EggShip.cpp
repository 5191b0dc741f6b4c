/*
 * Runs an enemy that takes its position and rotation from a motion controller and leaves shot
 * timing to the base class. construct() issues a call object that runs local_construct(), which
 * builds on Enemy's setup. Each scheduled attack ends in local_attack(), where only the authority
 * creates the egg.
 */
#include "enemies/EggShip.h"

#include "effects/Explosion.h"
#include "enemies/BossKit.h"
#include "enemies/Egg.h"
#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(EggShip, Enemy);

namespace {

class CallEggShipConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallEggShipConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &EggShip::classRecord; }
  void execute() override { static_cast<EggShip*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEggShipConstruct, WeaponsCall);

}  // namespace

EggShip::EggShip() {
  // Equal bounds fix the wait after a burst at 3 s. Four shots 0.25 s apart take 0.75 s, so bursts
  // start about 3.75 s apart.
  shotIntervalMin = 3.0;
  shotIntervalMax = 3.0;
  burstLength = 4;
  burstGap = 0.25;
  points = 7000;
  setLoot(5, 0.1f, 4);
  setSkin(static_cast<Skin*>(qov->resourceManager->find("eggShip:0")));
}

EggShip::~EggShip() = default;

void EggShip::construct() { CallEggShipConstruct(this).call(); }

void EggShip::local_construct() {
  Enemy::local_construct();
  // On planet 3 this gives 1000 + 200 * 2 = 1400 hit points.
  setHealth(planetScaled(1000, 200));
  BossKit::addCircle(this, Vec3(), 40.0f);
}

void EggShip::tick(double time, double dt) {
  if (motionController) {
    // The controller runs before Enemy::tick(), so a shot fired in the same tick leaves from the
    // new position.
    motionController->tick(time, dt);
    const Vec3& out = motionController->outputPosition;
    position = out;
    rotation.z = motionController->outputRotation;
    updateVisual();
  }
  Enemy::tick(time, dt);
}

void EggShip::local_attack(float, float, float, int32_t) {
  {
    ServerScope scope;
    if (!scope.isClient) {
      Vec3 muzzle;
      local2world(muzzle, Vec3(0.0f, -30.0f, 0.0f));
      auto* egg = new Egg();
      QovNetwork::getActiveRole()->registerObject(egg, 0);
      // Adding PI turns the heading half a circle; without a controller the ship's own rotation is
      // the base.
      float heading = (motionController ? motionController->outputRotation : rotation.z) + BossKit::PI;
      egg->construct(muzzle.x, muzzle.y, muzzle.z, heading, EGG_SPEED, false, true);
      BossKit::place(egg, BossKit::shotLayer());
    }
  }
  playSoundNamedAt("tubePop", position.x, position.y, position.z, 0.5f, 0.7f);
}

void EggShip::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastRicochetTime, killed, "ricochet", 3, x, y, z, -0.25f, 0.25f);
}

void EggShip::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  QovBase* layer = BossKit::displayEffects();
  // With no effect layer both the explosion and its sound are skipped; the base call has already
  // handled score and removal.
  if (!layer) return;
  layer->appendChild(new Explosion(5, position.x, position.y, position.z, 25.0f, 100.0f, 0.0f, BossKit::TWO_PI,
                                   1.0, 2.0, 4.0f, 5.0f, 0xFFFF8080));
  playSoundNamedAt("explosionMedium", position.x, position.y, position.z, 0.0f, 0.5f);
}
