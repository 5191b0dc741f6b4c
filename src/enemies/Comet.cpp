/*
 * Moves an enemy in a straight line by its own velocity, without a motion controller, and removes
 * it once it is out of view. local_construct derives the velocity from heading and speed, tick
 * applies it, and animate turns the head and pulses the tail on peers that are not pure servers.
 * Spin and tail phase are drawn locally, so they are decoration that must not affect play.
 */
#include "enemies/Comet.h"

#include <cmath>

#include "effects/EffectDetail.h"
#include "effects/SparkFlash.h"
#include "enemies/Asteroid.h"
#include "enemies/BossKit.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Comet, Enemy);

namespace {

constexpr float HEAD_TILT = 0.3926991f;  // pi / 8
constexpr float TAIL_SCALE = 2.6f;
constexpr float TAIL_DISTANCE = 60.0f;
constexpr float TAIL_PULSE_RATE = 64.0f;

// Wire: position (doVector2), speed, heading, scale (floats).
class CallCometConstruct : public PointArgCall {
  QOV_DECLARE_CLASS(CallCometConstruct)
public:
  explicit CallCometConstruct(QovBase* object = nullptr, Vec3 at = {}, float sp = 0.0f, float h = 0.0f,
                              float sc = 0.0f)
      : PointArgCall(object, at), speed(sp), heading(h), scale(sc) {}
  RuntimeClass* targetClass() override { return &Comet::classRecord; }
  void serializeArgs(Packet& p) override {
    PointArgCall::serializeArgs(p);
    p.doFloat(speed);
    p.doFloat(heading);
    p.doFloat(scale);
  }
  void execute() override {
    static_cast<Comet*>(target)->local_construct(point.x, point.y, point.z, speed, heading, scale);
  }
  float speed;
  float heading;
  float scale;
};
QOV_IMPLEMENT_HASHED_CLASS(CallCometConstruct, PointArgCall);

}  // namespace

Comet::Comet() {
  float r1 = localRandom();
  // The remainder is 0 or 1, so s is -1 or 1. With r1 = 0.4 the spin is 0.35 radians a second
  // either way.
  float s = static_cast<float>(2 * (crtRand() % 2) - 1);
  float r2 = localRandom();
  spin = s * (0.25f + 0.25f * r1);
  tailPhase = BossKit::TWO_PI * r2;
  points = 1000;
  setSkin(static_cast<Skin*>(qov->resourceManager->find("comet:0")));
  setLoot(0, 0.02f, 1);
  setLoot(5, 1.0f, 1);
  // Anything that all peers need must be set before this return. Elsewhere tail stays null, which
  // animate tests.
  if (!BossKit::isDisplayPeer()) return;
  tail = new Renderable();
  tail->setSkin(static_cast<Skin*>(qov->resourceManager->find("cometTail:0")));
  appendChild(tail);
}

Comet::~Comet() = default;

void Comet::construct(float x, float y, float z, float speed, float newHeading, float newScale) {
  CallCometConstruct(this, Vec3(x, y, z), speed, newHeading, newScale).call();
}

void Comet::local_construct(float x, float y, float z, float speed, float newHeading, float newScale) {
  Enemy::local_construct();
  setHealth(HEALTH);
  BossKit::addCircle(this, Vec3(), BASE_RADIUS * newScale);
  setHeading(newHeading);
  // Needs the heading set first, because headingDir follows it.
  velocity = headingDir * speed;
  setPosition(x, y, z);
  // The tilt and the later spin change only the drawn rotation, never the flight direction.
  rotation.z = newHeading + HEAD_TILT;
  updateVisual();
  setScale(newScale);
}

void Comet::tick(double time, double dt) {
  setPosition(position.x + velocity.x * static_cast<float>(dt), position.y + velocity.y * static_cast<float>(dt),
              position.z);
  float margin = 2.0f * (pSkin ? pSkin->width : 0.0f) * scale.x;
  {
    ServerScope scope;
    // Only a peer that is not a client decides the removal, and the comet must be invisible as
    // well as beyond the margin. A skin 200 wide at scale 0.5 gives a margin of 200.
    if (!scope.isClient && !isVisible() && Asteroid::hasLeft(position, velocity, margin)) bDead = 1;
  }
  animate(dt);
  Enemy::tick(time, dt);
}

void Comet::animate(double dt) {
  ClientScope scope;
  if (scope.isServer) return;
  rotation.z += spin * static_cast<float>(dt);
  updateVisual();
  // 64 radians a second is about ten pulses a second. fmod keeps the sign of its input, hence the
  // correction below.
  tailPhase = std::fmod(tailPhase + TAIL_PULSE_RATE * static_cast<float>(dt), BossKit::TWO_PI);
  if (tailPhase < 0.0f) tailPhase += BossKit::TWO_PI;
  if (!tail) return;
  // At scale 0.5, k is 1.3: the tail sits 78 units from the head and its width swings between 1.17
  // and 1.43.
  float k = TAIL_SCALE * scale.x;
  float w = 1.0f + 0.1f * std::cos(tailPhase);
  Vec3 at = position + headingDir * (TAIL_DISTANCE * k);
  // Uses heading rather than rotation, so the tail does not turn with the spinning head.
  Vec3 turn(0.0f, 0.0f, heading);
  Vec3 size(k * w, k, 1.0f);
  tail->setTransform(nullptr, &at, &turn, &size);
}

void Comet::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  float s = scale.x;
  int sparks = EffectDetail::level() != 0 ? 20 : 10;
  layer->appendChild(new SparkFlash(sparks, position.x, position.y, position.z, 50.0f * s, 300.0f * s, 0.0f,
                                    BossKit::TWO_PI, 0xFFC040FF, 1.0, 6.0f * s));
  Asteroid::crunch(position, 0.5f, 1.0f);
}

void Comet::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // A peer that gets the comet this way needs the velocity for tick. Spin and tail phase are not
  // sent, so heads may turn differently on each peer.
  packet.doVector2(velocity);
}
