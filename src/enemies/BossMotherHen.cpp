/*
 * Moves the hen, cracks its shell and fires its bolt rings. crackStage is the shared state: it
 * sets the health, the overlay's opacity and the number of bolts. Running out of health lands in
 * local_onDeath, which moves on to the next stage through a replicated call until the last stage
 * lets the real death through. The tick moves the hen first and asks for a new path only once the
 * old one has run out.
 */
#include "enemies/BossMotherHen.h"

#include <algorithm>

#include "effects/EggSplat.h"
#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "enemies/PurpleBolts.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BossMotherHen, Enemy);

namespace {

class CallMotherHenConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMotherHenConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &BossMotherHen::classRecord; }
  void execute() override { static_cast<BossMotherHen*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotherHenConstruct, WeaponsCall);

class CallMotherHenSetCrackStage : public IntArgCall {
  QOV_DECLARE_CLASS(CallMotherHenSetCrackStage)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &BossMotherHen::classRecord; }
  int32_t lowest() override { return 0; }
  int32_t highest() override { return BossMotherHen::LAST_STAGE; }
  void execute() override { static_cast<BossMotherHen*>(target)->local_setCrackStage(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallMotherHenSetCrackStage, IntArgCall);

}  // namespace

BossMotherHen::BossMotherHen() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bossMotherHen:0")));
  shotIntervalMin = shotIntervalMax = 2.0;
  resistantMask = 4;
  weakMask = 24;
  points = 50000;
  setLoot(1, 1.0f, 1);
  crackOverlay.bEventsOff = true;
  crackOverlay.setSkin(static_cast<Skin*>(qov->resourceManager->find("bossMotherHen:1")));
  // At stage 0 the alpha is 0, so the overlay starts fully transparent.
  updateCracks();
}

BossMotherHen::~BossMotherHen() = default;

void BossMotherHen::construct() { CallMotherHenConstruct(this).call(); }
void BossMotherHen::setCrackStage(int32_t stage) { CallMotherHenSetCrackStage(this, stage).call(); }

void BossMotherHen::local_construct() {
  Enemy::local_construct();
  float h = BossKit::viewHeight();
  BossKit::addPath(this, 0.25f, true, {{Vec3(0.0f, 0.75f * h, 0.0f), Vec3()}, {Vec3(0.0f, 0.25f * h, 0.0f), Vec3()}});
  // Stage 0 also sets the starting health, 1000 * 0 + 500 = 500.
  setCrackStage(0);
  BossKit::addCircle(this, Vec3(0.0f, -25.0f, 0.0f), 90.0f);
}

void BossMotherHen::local_setCrackStage(int32_t stage) {
  crackStage = stage;
  setHealth(healthForStage(stage));
  updateCracks();
}

// Stage 1 gives 32 and stage 7 gives 224. Stage 8 would give 256, which wraps to 0 in a uint8_t
// and would hide the worst cracks, so the clamp holds it at 255.
uint8_t BossMotherHen::crackAlpha(int32_t stage) { return static_cast<uint8_t>(std::clamp(32 * stage, 0, 255)); }

void BossMotherHen::updateCracks() {
  // Replaces only the top byte; the overlay's colour bits stay as they are.
  crackOverlay.color = (static_cast<uint32_t>(crackAlpha(crackStage)) << 24) | (crackOverlay.color & 0x00FFFFFFu);
}

void BossMotherHen::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  motionController->tick(time, dt);
  // Taken after the controller's tick, so a path added below starts exactly where the hen is now
  // and it does not jump.
  Vec3 at = BossKit::follow(this, &crackOverlay);
  {
    ServerScope scope;
    // Only the authority picks the next point, because localRandom is not the synchronised
    // generator. Draws of 0.5 and 0.5 give the target (0, 100).
    if (!scope.isClient && !motionController->hasMovers()) {
      float r1 = localRandom();
      float r2 = localRandom();
      Vec3 target(600.0f * r1 - 300.0f, 200.0f * r2, 0.0f);
      BossKit::addPath(this, 0.35f, true, {{at, Vec3()}, {target, Vec3()}});
    }
  }
  Enemy::tick(time, dt);
}

void BossMotherHen::render() {
  Enemy::render();
  crackOverlay.render();
}

void BossMotherHen::local_attack(float x, float y, float z, int32_t) {
  int32_t n = crackStage + 1;
  // The start angle comes from the role's netRandom, unlike the drift targets. The bolts divide
  // the full circle evenly: stage 3 fires 4 bolts, 90 degrees apart.
  float a0 = QovNetwork::getActiveRole()->netRandom.getF(BossKit::TWO_PI);
  for (int32_t i = 0; i < n; i++)
    PurpleBolts::launch(x, y, z, a0 + BossKit::TWO_PI * static_cast<float>(i) / static_cast<float>(n), BOLT_SPEED);
  playSoundNamedAt("zap3", x, y, z, 0.0f, 0.1f);
}

void BossMotherHen::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastCrackSoundTime, killed, "zidiCrack", 4, x, y, z, -0.25f, 0.25f);
}

void BossMotherHen::local_onDeath(QovBase* killer) {
  // Returning before Enemy::local_onDeath keeps the base death from running while stages remain. A
  // hen at stage 2 goes to stage 3 and gets 3500 health.
  if (crackStage < LAST_STAGE) {
    playSoundNamedAt("eggShellCrack", position.x, position.y, position.z, 0.0f, 0.0f);
    setCrackStage(crackStage + 1);
    return;
  }
  Enemy::local_onDeath(killer);
  if (QovBase* shots = BossKit::shotLayer()) shots->rpc_destroyChildren();
  if (QovBase* layer = BossKit::displayEffects()) {
    layer->appendChild(new EggSplat(position.x, position.y, position.z, 1.0f));
    BossKit::shake(0.1f, 1.0f);
  }
}

void BossMotherHen::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // The stage follows Enemy's fields in the packet and must lie within 0 to 8, since health, alpha
  // and bolt count are all computed from it.
  doIntInRange(packet, crackStage, 0, LAST_STAGE, "crack stage out of range");
}

void BossMotherHen::netPostReplicate() {
  Enemy::netPostReplicate();
  // Replication writes crackStage directly, without local_setCrackStage, so the overlay's alpha
  // has to be derived again here.
  updateCracks();
}
