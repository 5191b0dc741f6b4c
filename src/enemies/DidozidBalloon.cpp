/*
 * Runs an enemy whose lost balloons are counted in one replicated number, stage, which climbs to
 * MAXSTAGE. While balloons are left, running out of health ends in local_onDeath asking for the
 * next stage and returning before the base death. The replicated call then reaches local_setStage,
 * which refills the health and changes the sprite. Arriving at MAXSTAGE also replaces the motion
 * with a straight fall, and from there a death goes through to Enemy.
 */
#include "enemies/DidozidBalloon.h"

#include <cmath>

#include "enemies/BossKit.h"
#include "enemies/Didozid.h"
#include "enemies/MotionController.h"
#include "enemies/MoverLine.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidBalloon, Enemy);

namespace {

constexpr float DIDOZID_BALLOON_TWO_PI = 6.2831855f;
constexpr float FALL_SPEED = 100.0f;
constexpr float FALL_DEPTH = 0.6f;  // of the screen height, below the centre

// A stage received from a peer must name one of the balloon sprites.
class StageCall : public IntArgCall {
  QOV_DECLARE_CLASS(StageCall)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &DidozidBalloon::classRecord; }
  int32_t lowest() override { return 0; }
  int32_t highest() override { return DidozidBalloon::MAXSTAGE; }
  void execute() override { static_cast<DidozidBalloon*>(target)->local_setStage(value); }
};
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(StageCall, IntArgCall);

class CallBalloonSetStage : public StageCall {
  QOV_DECLARE_CLASS(CallBalloonSetStage)
public:
  using StageCall::StageCall;
};
QOV_IMPLEMENT_HASHED_CLASS(CallBalloonSetStage, StageCall);

class CallBalloonConstruct : public StageCall {
  QOV_DECLARE_CLASS(CallBalloonConstruct)
public:
  using StageCall::StageCall;
  // At least one balloon must be left at the start, so the limit is 4 here against 5 for a stage
  // change, in line with the asserts in local_construct.
  int32_t highest() override { return DidozidBalloon::MAXSTAGE - 1; }
  void execute() override { static_cast<DidozidBalloon*>(target)->local_construct(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBalloonConstruct, StageCall);

struct LootRow {
  int slot;
  float chance;
};
constexpr LootRow BALLOON_LOOT[] = {
    {7, 0.016666668f},  // food of type 7
    {8, 0.025f},        // food of type 6
    {9, 0.05f},         // food of types 2 to 5
    {10, 1.0f},         // food of type 0
};

}  // namespace

DidozidBalloon::DidozidBalloon() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("didozidBalloon:0")));
  for (const LootRow& row : BALLOON_LOOT) setLoot(row.slot, row.chance, 1);
}

DidozidBalloon::~DidozidBalloon() = default;

void DidozidBalloon::construct(int32_t startingStage) { CallBalloonConstruct(this, startingStage).call(); }
void DidozidBalloon::setStage(int32_t value) { CallBalloonSetStage(this, value).call(); }

void DidozidBalloon::local_construct(int32_t startingStage) {
  Enemy::local_construct();
  QOV_ASSERT(startingStage<MAXSTAGE);
  QOV_ASSERT(startingStage>=0);
  // Going through setStage also sets the first health and the sprite, so neither is set here.
  setStage(startingStage);
  BossKit::addCircle(this, Vec3(0.0f, -30.0f, 0.0f), 16.0f);
}

void DidozidBalloon::local_setStage(int32_t value) {
  stage = value;
  // Every peer drops its old movers, but the authority alone adds the fall. The clear comes first
  // so that the fall is the one mover left.
  if (stage == MAXSTAGE && motionController) {
    motionController->clear();
    ServerScope scope;
    if (!scope.isClient) startFall();
  }
  // The refill covers the last stage too, so the falling didozid has to be shot down once more.
  setHealth(planetScaled(100, 25));
  showStage();
}

void DidozidBalloon::startFall() {
  motionController->setDieWhenDone(true);
  auto* line = new MoverLine();
  QovNetwork::getActiveRole()->registerObject(line, 0);
  // Keeping the current x makes the fall vertical. With a view 600 high the target is y = -360,
  // which is 60 below the lower edge at -300.
  line->setTarget(FALL_SPEED, false,
                  Vec3(motionController->outputPosition.x, -FALL_DEPTH * BossKit::viewHeight(), 0.0f));
  line->rpc_netPostReplicate();
  line->rpc_netPostSpawn();
  motionController->rpc_addChild(line);
}

void DidozidBalloon::showStage() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find(stringFormat("didozidBalloon:%d", stage))));
}

void DidozidBalloon::netPostReplicate() {
  Enemy::netPostReplicate();
  shotIntervalMin = 3.0;
  shotIntervalMax = 10.0;
  points = planetScaled(5000, 1000);
  // The stage arrives as a number, so the sprite has to be derived from it again here.
  showStage();
}

void DidozidBalloon::local_onDeath(QovBase* killer) {
  // The limit itself already kills: a health of -999 costs one balloon, -1000 skips the rest.
  if (stage < MAXSTAGE && health > OVERKILL_HEALTH) {
    if (stage < MAXSTAGE - 1) {
      // Pops rise with the stage, from -0.25 at stage 0 to 0.6875 at stage 3; stage 4 deflates
      // instead.
      float pitch = 1.25f * static_cast<float>(stage) / 4.0f - 0.25f;
      playSoundNamedAt("balloonPop", position.x, position.y, position.z, pitch, pitch);
    } else {
      playSoundNamedAt("balloonDeflate", position.x, position.y, position.z, 0.0f, 0.35f);
    }
    setStage(stage + 1);
    return;
  }
  Enemy::local_onDeath(killer);
  Didozid::showDeath(position, 5);
}

void DidozidBalloon::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  // The jump to 8 and the way back to 0 only move an offset, which tick adds to the controller's
  // output, so repeated hits never shift the path.
  bounce.set(8.0f);
  bounce.moveTo(0.0f);
  if (stage < MAXSTAGE) BossKit::hitSound(lastPluckTime, false, "chickPluck", 6, x, y, z, 0.0f, 0.2f);
}

void DidozidBalloon::local_attack(float x, float y, float z, int32_t) { Didozid::layEgg(x, y, z, 40.0f); }

void DidozidBalloon::tick(double time, double dt) {
  if (motionController) {
    motionController->tick(time, dt);
    const Vec3& out = motionController->outputPosition;
    position = Vec3(out.x, out.y + bounce.value, out.z);
  }
  if (stage < MAXSTAGE) {
    swingPhase = std::fmod(swingPhase + 4.0f * static_cast<float>(dt), DIDOZID_BALLOON_TWO_PI);
    // fmod keeps the sign of its first argument, so a negative phase is lifted back into the range
    // from 0 to two pi.
    if (swingPhase < 0.0f) swingPhase += DIDOZID_BALLOON_TWO_PI;
    rotation.z = 0.1f * std::cos(swingPhase);
  } else {
    rotation.z += 6.0f * static_cast<float>(dt);
  }
  updateVisual();
  bounce.tick(time, dt);
  Enemy::tick(time, dt);
}

void DidozidBalloon::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  doIntInRange(packet, stage, 0, MAXSTAGE, "balloon stage out of range");
  packet.doFloat(swingPhase);
}
