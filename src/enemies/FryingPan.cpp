/*
 * Keeps a pan on a circle round its owner's ship and lets it die at its first contact. Each tick
 * advances the orbit on every peer, then the non-client side sends its angle at intervals and
 * tests collisions, and the non-server side runs the sprite animation. The orbit's radius, speed
 * and offset come in through the replicated construct call or through netReplicate, and until then
 * they are zero.
 */
#include "enemies/FryingPan.h"

#include <cmath>

#include "effects/PropFrames.h"
#include "engine/Qov.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(FryingPan, PlainGameObject);

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;

// Wire: owner (doPointer2), orbitRadius, angularSpeed, angleOffset (floats).
class CallPanConstruct : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallPanConstruct)
public:
  explicit CallPanConstruct(QovBase* object = nullptr, QovBase* owner = nullptr, float r = 0.0f, float s = 0.0f,
                            float o = 0.0f)
      : ObjectArgCall(object, owner), radius(r), speed(s), offset(o) {}
  RuntimeClass* targetClass() override { return &FryingPan::classRecord; }
  void serializeArgs(Packet& p) override {
    ObjectArgCall::serializeArgs(p);
    p.doFloat(radius);
    p.doFloat(speed);
    p.doFloat(offset);
  }
  void execute() override { static_cast<FryingPan*>(target)->local_construct(object, radius, speed, offset); }
  float radius;
  float speed;
  float offset;
};
QOV_IMPLEMENT_HASHED_CLASS(CallPanConstruct, ObjectArgCall);

class CallPanSetAngle : public FloatArgCall {
  QOV_DECLARE_CLASS(CallPanSetAngle)
public:
  // Clients only.
  explicit CallPanSetAngle(QovBase* object = nullptr, float v = 0.0f) : FloatArgCall(object, v) {
    bExecuteOnServer = false;
  }
  RuntimeClass* targetClass() override { return &FryingPan::classRecord; }
  void execute() override { static_cast<FryingPan*>(target)->local_setAngle(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallPanSetAngle, FloatArgCall);

// std::fmod keeps the sign of its first argument, so a pan turning backwards gets a negative
// remainder that is lifted by one turn: -1.0 becomes about 5.283, and 7.0 becomes about 0.717.
float wrapAngle(float a) {
  a = std::fmod(a, TWO_PI);
  return a < 0.0f ? a + TWO_PI : a;
}

}  // namespace

FryingPan::FryingPan() {
  frames = static_cast<Texture*>(qov->resourceManager->find("fryingPan"));
  animPhase = PropFrames::randomFraction();
  setSkin(frames->frames.front());
}

FryingPan::~FryingPan() = default;

void FryingPan::construct(QovBase* newOwner, float radius, float speed, float offset) {
  CallPanConstruct(this, newOwner, radius, speed, offset).call();
}

void FryingPan::setAngle(float value) { CallPanSetAngle(this, value).call(); }

void FryingPan::local_construct(QovBase* newOwner, float radius, float speed, float offset) {
  setOwner(newOwner);
  orbitRadius = radius;
  angularSpeed = speed;
  angleOffset = offset;
  auto* circle = new CollisionCircle();
  QovNetwork::getActiveRole()->registerObject(circle, 0);
  // The circle is attached before its post-replicate and post-spawn hooks run, and joins the pan's
  // circles last.
  circle->attach(this, -14.0f, 0.0f, 0.0f, 22.0f);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  circles.rpc_addChild(circle);
}

void FryingPan::tick(double time, double dt) {
  orbit(dt);
  {
    ServerScope scope;
    if (!scope.isClient) {
      NetRole* role = QovNetwork::getActiveRole();
      // Runs after orbit, so the angle sent is this frame's. bStepped keeps frames between two
      // network steps from sending again while the count stays at a multiple of 100.
      if (role->bStepped && role->stepCount % ANGLE_SYNC_STEPS == 0) setAngle(angle);
      checkCollisions();
    }
  }
  {
    ClientScope scope;
    if (!scope.isServer && frames && !frames->frames.empty()) {
      animPhase = PropFrames::advancePhase(animPhase, dt);
      Skin* frame = PropFrames::pingPongFrame(frames, animPhase);
      if (frame != pSkin) setSkin(frame);
    }
  }
  PlainGameObject::tick(time, dt);
}

void FryingPan::orbit(double dt) {
  angle = wrapAngle(angle + angularSpeed * static_cast<float>(dt));
  float a = angleOffset + angle;
  // Turns the pan with its orbit so the same side keeps facing outwards: at a = pi/2 the rotation
  // is 0, at a = pi it is pi/2.
  rotation.z = a - HALF_PI;
  updateVisual();
  Renderable* ship = findOwnerShip();
  // Angle and rotation have already advanced here, so a pan whose ship returns resumes at the
  // current angle, not where it stopped.
  if (!ship) return;
  setPosition(ship->position.x + orbitRadius * std::cos(a), ship->position.y + orbitRadius * std::sin(a),
              ship->position.z);
}

void FryingPan::local_onCollision(CollisionCircle*, CollisionCircle*) {
  ServerScope scope;
  if (!scope.isClient) bDead = 1;
}

void FryingPan::netPostReplicate() {
  PlainGameObject::netPostReplicate();
  if (GameController* gc = GameController::current()) registerCollisionCircles(&gc->playerCircles);
}

void FryingPan::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  // The angle travels with the set-up values so that a receiving peer starts at the current point
  // of the orbit.
  packet.doFloat(angleOffset);
  packet.doFloat(angle);
  packet.doFloat(angularSpeed);
  packet.doFloat(orbitRadius);
}
