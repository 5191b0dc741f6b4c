/*
 * Drives a hanging weapon through a repeating cycle of patrol, charge, fire and rest. Construction
 * puts the motion controller on the hanging line and schedules the first patrol. Entering a state
 * does that state's work and schedules the next one, except for patrol, which lasts until tick
 * finds the controller without movers. The controller works in flat coordinates, and tick adds the
 * curve of the shell to its output before placing the weapon.
 */
#include "enemies/ZidiRaygun.h"

#include <cmath>

#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "enemies/MoverLine.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/TaperBeamZidi.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(ZidiRaygun, Enemy);

namespace {

class CallZidiRaygunConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallZidiRaygunConstruct)
public:
  explicit CallZidiRaygunConstruct(QovBase* object = nullptr, float lo = 0.0f, float hi = 0.0f)
      : WeaponsCall(object), minX(lo), maxX(hi) {}
  RuntimeClass* targetClass() override { return &ZidiRaygun::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(minX);
    p.doFloat(maxX);
  }
  void execute() override { static_cast<ZidiRaygun*>(target)->local_construct(minX, maxX); }
  float minX, maxX;
};
QOV_IMPLEMENT_HASHED_CLASS(CallZidiRaygunConstruct, WeaponsCall);

}  // namespace

ZidiRaygun::ZidiRaygun() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("zidiRaygun:0")));
  // 270 degrees, which points straight down with y up; the beam is fired at the same angle.
  rotation.z = 3.0f * BossKit::PI / 2.0f;
}

ZidiRaygun::~ZidiRaygun() = default;

void ZidiRaygun::construct(float newMinX, float newMaxX) { CallZidiRaygunConstruct(this, newMinX, newMaxX).call(); }

void ZidiRaygun::local_construct(float newMinX, float newMaxX) {
  Enemy::local_construct();
  minX = newMinX;
  maxX = newMaxX;
  rotation.z = 3.0f * BossKit::PI / 2.0f;
  updateVisual();
  NetRandom& random = QovNetwork::getActiveRole()->netRandom;
  // The start is a random x inside the band. The controller keeps the plain HANG_Y, because tick
  // adds the shell offset and would otherwise count it twice.
  motionController->setState(Vec3(minX + random.getF(maxX - minX), HANG_Y, 0.0f), 0.0f, 1.0f);
  BossKit::addCircle(this, Vec3(48.0f, 0.0f, 0.0f), 24.0f);
  // The first patrol begins 7 to 8 seconds after construction; the random part keeps weapons built
  // together from moving in step.
  gotoState(PATROL, random.getF(1.0f) + 7.0);
}

// The result is signed and is added to y: -110 at x = 0, 0 at x = 500 and +110 at x = 1000. A
// weapon at x = 0 therefore hangs at 150 - 110 = 40.
float ZidiRaygun::shellDrop(float x) { return -110.0f * std::cos(BossKit::PI * x / 1000.0f); }

void ZidiRaygun::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  motionController->tick(time, dt);
  motionController->tick(time, dt);
  Vec3 out = motionController->outputPosition;
  setPosition(out.x, out.y + shellDrop(out.x), out.z);
  updateVisual();
  {
    ServerScope scope;
    // A patrol has no time limit; the mover's disappearance is the sign of arrival. Clients do not
    // make this decision themselves.
    if (!scope.isClient && state == PATROL && !motionController->hasMovers()) gotoState(CHARGE, 0.0);
  }
  Enemy::tick(time, dt);
}

// From the end of one patrol to the start of the next takes 1.0 second of charging plus 1.5 of
// rest, as FIRE passes straight on to REST.
void ZidiRaygun::local_onStateChange() {
  switch (state) {
    case PATROL: {
      auto* line = new MoverLine();
      QovNetwork::getActiveRole()->registerObject(line, 0);
      float x = QovNetwork::getActiveRole()->netRandom.getRange(minX, maxX);
      // The target is set before the line joins the controller, so the controller never holds a
      // mover without a destination.
      line->setTarget(150.0f, false, Vec3(x, HANG_Y, 0.0f));
      line->rpc_netPostReplicate();
      line->rpc_netPostSpawn();
      motionController->rpc_addChild(line);
      break;
    }
    case CHARGE:
      playSoundNamedAt("zidiBeamCharge", position.x, position.y, position.z, 0.0f, 0.0f);
      gotoState(FIRE, 1.0);
      break;
    case FIRE:
      attack(position.x, position.y, position.z, 1);
      gotoState(REST, 0.0);
      break;
    case REST:
      gotoState(PATROL, 1.5);
      break;
    default: break;
  }
}

void ZidiRaygun::local_attack(float x, float y, float z, int32_t) {
  auto* beam = new TaperBeamZidi();
  QovNetwork::getActiveRole()->registerObject(beam, 0);
  // The incoming y already contains the shell offset, so a weapon at x = 0 and y = 40 starts its
  // beam at -80.
  beam->construct(this, x, y - BEAM_DROP, z, 3.0f * BossKit::PI / 2.0f, BossKit::PI / 16.0f, 0.75);
  BossKit::place(beam, BossKit::shotLayer());
}

void ZidiRaygun::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  StateBase::netSerialize(packet);
  packet.doFloat(minX);
  packet.doFloat(maxX);
}
