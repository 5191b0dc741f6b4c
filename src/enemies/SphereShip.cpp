/*
 * Runs a boss that flies in, then repeats a cycle of attacking and moving to a random point. The
 * controller supplies the position, and an empty mover queue on the authority triggers the next
 * attack and path. Spin, explosion and camera shake are produced on display peers only.
 */
#include "enemies/SphereShip.h"

#include <algorithm>
#include <cmath>

#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/TaperBeamGreen.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(SphereShip, Enemy);

namespace {

class CallSphereShipConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallSphereShipConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &SphereShip::classRecord; }
  void execute() override { static_cast<SphereShip*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallSphereShipConstruct, WeaponsCall);

}  // namespace

SphereShip::SphereShip() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("sphereship:0")));
  weakMask = 4;
  points = 75000;
  setLoot(0, 1.0f, 1);
}

SphereShip::~SphereShip() = default;

void SphereShip::construct() { CallSphereShipConstruct(this).call(); }

void SphereShip::local_construct() {
  Enemy::local_construct();
  setHealth(HEALTH);
  float h = BossKit::viewHeight();
  // The entry path descends from three quarters to one quarter of the view height: with a height
  // of 600, from y = 450 to y = 150.
  BossKit::addPath(this, 0.25f, true, {{Vec3(0.0f, 0.75f * h, 0.0f), Vec3()}, {Vec3(0.0f, 0.25f * h, 0.0f), Vec3()}});
  BossKit::addCircle(this, Vec3(), 80.0f);
}

// Heading along +x (0) lowers the rate by 0.05 per call, heading along -x (pi) raises it by 0.05,
// and vertical flight leaves it almost unchanged. The clamp limits the spin to one turn per second
// either way.
float SphereShip::nextSpinRate(float rate, float heading) {
  return std::clamp(rate - 0.05f * std::cos(heading), -BossKit::TWO_PI, BossKit::TWO_PI);
}

void SphereShip::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  // The controller must run before follow, which takes up its result, and before the queue is
  // tested.
  motionController->tick(time, dt);
  Vec3 at = BossKit::follow(this);
  {
    // The braces end the ServerScope before the display code and Enemy::tick run.
    ServerScope scope;
    if (!scope.isClient && !motionController->hasMovers()) {
      attack(position.x, position.y, position.z, 0);
      float r1 = localRandom();
      float r2 = localRandom();
      // For random values from 0 to 1 the target lies within x -300 to 300 and y -150 to 200.
      Vec3 target(600.0f * r1 - 300.0f, 350.0f * r2 - 150.0f, 0.0f);
      // The new path starts at the point just reached, so the ship does not jump between paths.
      BossKit::addPath(this, 0.25f, true, {{at, Vec3()}, {target, Vec3()}});
    }
  }
  // The spin advances only on display peers, so game logic must not rely on rotation.z agreeing
  // between peers.
  if (BossKit::isDisplayPeer()) {
    spinRate = nextSpinRate(spinRate, motionController->outputRotation);
    rotation.z += spinRate * static_cast<float>(dt);
    updateVisual();
  }
  Enemy::tick(time, dt);
}

void SphereShip::local_attack(float x, float y, float z, int32_t) {
  for (int i = 0; i < 4; i++) {
    auto* beam = new TaperBeamGreen();
    QovNetwork::getActiveRole()->registerObject(beam, 0);
    // The four beams leave at 0, 90, 180 and 270 degrees, forming a cross that does not depend on
    // the ship's spin.
    beam->construct(this, x, y, z, static_cast<float>(i) * BossKit::PI / 2.0f, BossKit::PI / 8.0f, 1.0);
    BossKit::place(beam, BossKit::shotLayer());
  }
}

void SphereShip::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastRicochetTime, killed, "ricochet", 3, x, y, z, -0.25f, 0.25f);
}

void SphereShip::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  // The base class handles the death on every peer that gets here; only the effects below are
  // skipped without a display.
  if (!BossKit::isDisplayPeer()) return;
  BossKit::blast(position, 1.0f, 0xFFFF00FF, 0xFFFF0080);
  playSoundNamedAt("explosionBoss", position.x, position.y, position.z, 0.0f, 0.0f);
  BossKit::shake(0.12f, 2.5f);
}

void SphereShip::netReplicate(Packet& packet) { Enemy::netReplicate(packet); }
