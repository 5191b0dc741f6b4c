/*
 * Runs a beam from a single progress value that grows from 0 to 1. The spread derived from it
 * feeds both the hit test on the authority and the shape of the strip on clients, so what is drawn
 * and what hurts stay in step. A subclass picks its look with setLook() in its constructor, before
 * local_construct() places the beam and starts the loop sound. The authority alone marks the beam
 * dead, at the end of its life or when the projector is gone.
 */
#include "weapons/TaperBeam.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "engine/Qov.h"
#include "frontend/remapClamped.h"
#include "game/GameController.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/StripQuad.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(TaperBeam, Bullet);

namespace {

class CallTaperBeamConstruct : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(CallTaperBeamConstruct)
public:
  explicit CallTaperBeamConstruct(QovBase* object = nullptr, QovBase* projector = nullptr, Vec3 at = {},
                                  float angle = 0.0f, float s = 0.0f, double r = 0.0)
      : OwnerPointAngleCall(object, projector, at, angle), spread(s), rate(r) {}
  RuntimeClass* targetClass() override { return &TaperBeam::classRecord; }
  void serializeArgs(Packet& p) override {
    OwnerPointAngleCall::serializeArgs(p);
    p.doFloat(spread);
    p.doDouble16(rate);
  }
  void execute() override {
    static_cast<TaperBeam*>(target)->local_construct(owner, point.x, point.y, point.z, angle, spread, rate);
  }
  float spread;
  double rate;
};
QOV_IMPLEMENT_HASHED_CLASS(CallTaperBeamConstruct, OwnerPointAngleCall);

// Quick at first, then levelling off: 0 gives 0, 0.5 gives 0.75, 1 gives 1.
float easeOut(float s) { return 1.0f - (1.0f - s) * (1.0f - s); }

}  // namespace

TaperBeam::TaperBeam() { bRemoveOnHit = 0; }

TaperBeam::~TaperBeam() = default;

// Valid only while the skin is the StripQuad that setLook() installs, as the cast is unchecked.
StripQuad* TaperBeam::strip() const { return static_cast<StripQuad*>(pSkin); }

void TaperBeam::setLook(const char* frame, const char* soundName, float width, float scroll) {
  auto* quad = new StripQuad(SEGMENTS);
  quad->setSource(static_cast<Quad*>(qov->resourceManager->find(frame)));
  quad->bPixelUV = 1;
  quad->buildTaper(LENGTH, 8.0f, 8.0f);
  quad->setOrigin(4);
  // The strip is allocated for this beam alone, because its taper and scroll change while it
  // lives; the flag marks it as owned by the beam.
  bOwnsSkin = 1;
  setSkin(quad);
  sound = static_cast<Sound*>(qov->resourceManager->find(soundName));
  startWidth = width;
  scrollSpeed = scroll;
}

void TaperBeam::construct(QovBase* projector, float x, float y, float z, float angle, float spread, double newRate) {
  CallTaperBeamConstruct(this, projector, Vec3(x, y, z), angle, spread, newRate).call();
}

void TaperBeam::local_construct(QovBase* projector, float x, float y, float z, float angle, float spread,
                                double newRate) {
  source.set(projector);
  setPosition(x, y, z);
  updateVisual();
  setHeading(angle);
  rotation.z = angle;
  updateVisual();
  spreadAngle = spread;
  rate = newRate;
  if (sound) soundLoop.play(sound, x, y, z, 0.0f, 0.25);
}

float TaperBeam::spreadAt(float p, float fullSpread) {
  if (p < 0.25f) return fullSpread * easeOut(std::clamp(p / 0.25f, 0.0f, 1.0f));
  if (p <= 0.75f) return fullSpread;
  return fullSpread * (1.0f - easeOut(static_cast<float>(inverseLerpClamped(0.75, 1.0, p))));
}

void TaperBeam::tick(double time, double dt) {
  // A rate of 0.5 makes the beam last two seconds.
  progress += static_cast<float>(rate * dt);
  float w = spreadAt(progress, spreadAngle);
  {
    ServerScope scope;
    if (!scope.isClient) {
      GameController* gc = PlayField::controller();
      if (isBurning(progress)) {
        // At most one circle is hit per tick, the one firstCircle() returns.
        CollisionCircle* target = PlayField::firstCircle(
            gc ? &gc->playerCircles : nullptr, [&](CollisionCircle* c) { return c->isOnRay(position, heading, w, true); });
        if (target) hit(target);
      }
      if (progress >= 1.0f || !source.get()) bDead = 1;
    }
  }
  NetRole* role = QovNetwork::getActiveRole();
  if (role && !role->isServer && strip()) {
    strip()->pixelUVOffset.x = std::fmod(strip()->pixelUVOffset.x + scrollSpeed * static_cast<float>(dt), SCROLL_TILE);
    // The far edge follows the spread: 0.1 rad gives about 99.8 units, and 0 closes it to a point.
    strip()->buildTaper(LENGTH, startWidth, LENGTH * std::sin(w));
  }
  Bullet::tick(time, dt);
}

// Calls GameObject's version directly, not Bullet's. With progress and rate on the wire, a
// receiving peer can continue a beam in mid-life; the current spread is recomputed from them.
void TaperBeam::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doFloat(spreadAngle);
  packet.doFloat(progress);
  packet.doDouble16(rate);
}
