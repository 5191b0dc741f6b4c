/*
 * Keeps an orbiting arc alike on server and clients. The public calls wrap their arguments in RPC
 * objects, whose execute then does the work on the receiving side. Both sides advance the angle
 * and place the arc in tick, but a client stops there, while the serving side goes on to resend
 * the angle and test for collisions. The arc's bend is not sent: each side derives it from the
 * replicated radius.
 */
#include "effects/EnergyPullObject.h"

#include <cmath>
#include <numbers>

#include "effects/BentQuad.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"

QOV_IMPLEMENT_HASHED_CLASS(EnergyPullObject, PlainGameObject);

namespace {

constexpr float ENERGY_PULL_OBJECT_PI = std::numbers::pi_v<float>;
constexpr const char* ARC_FRAME = "energyPull2:0";

class EnergyPullCall : public RPC {
  QOV_DECLARE_CLASS(EnergyPullCall)
public:
  EnergyPullCall(EnergyPullObject* object, uint32_t flags) : RPC(flags) { target = object; }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // The check waits until the base has read target from the packet. object() casts without a
    // test and relies on a wrong class having been refused here.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&EnergyPullObject::classRecord))
      p.fail("energy pull call on an object of another kind");
  }
  EnergyPullObject* object() const { return static_cast<EnergyPullObject*>(target); }
};

class EnergyPullStart : public EnergyPullCall {
  QOV_DECLARE_CLASS(EnergyPullStart)
public:
  // The defaults allow a call to be built empty on the receiving side and filled by serializeArgs.
  explicit EnergyPullStart(EnergyPullObject* object = nullptr, QovBase* o = nullptr, float r = 0, float s = 0,
                           float a = 0)
      : EnergyPullCall(object, EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), owner(o), radius(r), spinRate(s),
        baseAngle(a) {}
  void serializeArgs(Packet& p) override {
    // The same list of fields serves reading and writing, so a field added or moved here changes
    // both directions at once.
    EnergyPullCall::serializeArgs(p);
    p.doPointer2(owner);
    p.doFloat(radius);
    p.doFloat(spinRate);
    p.doFloat(baseAngle);
  }
  void execute() override { object()->local_start(owner, radius, spinRate, baseAngle); }

  QovBase* owner;
  float radius, spinRate, baseAngle;
};

class EnergyPullSetSpinAngle : public EnergyPullCall {
  QOV_DECLARE_CLASS(EnergyPullSetSpinAngle)
public:
  explicit EnergyPullSetSpinAngle(EnergyPullObject* object = nullptr, float a = 0)
      : EnergyPullCall(object, EXECUTE_ON_CLIENT), angle(a) {}
  void serializeArgs(Packet& p) override {
    EnergyPullCall::serializeArgs(p);
    p.doFloat(angle);
  }
  // Replaces the angle the client has added up by itself, which removes its drift from the
  // server's.
  void execute() override { object()->spinAngle = angle; }

  float angle;
};

// False without an active role, so an arc in such a game stays visible and survives its
// collisions.
bool isServing() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->isServer;
}

}  // namespace

// The shared base has no default constructor and no execute of its own, so it gets no factory; the
// two concrete calls do.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(EnergyPullCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS(EnergyPullStart, EnergyPullCall);
QOV_IMPLEMENT_HASHED_CLASS(EnergyPullSetSpinAngle, EnergyPullCall);

EnergyPullObject::EnergyPullObject() {
  auto* arc = new BentQuad();
  // The game never spawns the arc and does not load its texture: without it the arc has no picture.
  if (auto* frame = static_cast<Quad*>(qov->resourceManager->find(ARC_FRAME, false)))
    arc->copyFrame(*frame);
  else
    qovLog("EnergyPullObject", "WARNING: resource '%s' is not loaded; the arc has no picture.", ARC_FRAME);
  arc->segments = 8;
  arc->prepareStrip();
  // The strip was made for this object alone, unlike skins shared through the resource manager, so
  // the object is marked as its owner.
  bOwnsSkin = 1;
  setSkin(arc);
}

// The cast holds because the constructor installs a BentQuad as the skin; setting another kind of
// skin would break it.
BentQuad* EnergyPullObject::bentQuad() const { return static_cast<BentQuad*>(pSkin); }

void EnergyPullObject::start(QovBase* pullOwner, float orbitRadius, float rate, float angle) {
  EnergyPullStart(this, pullOwner, orbitRadius, rate, angle).call();
}

void EnergyPullObject::setSpinAngle(float angle) { EnergyPullSetSpinAngle(this, angle).call(); }

// Bend is the strip's width over the radius, which is the angle it covers in radians: a width of
// 64 on a radius of 128 gives 0.5.
void EnergyPullObject::shapeArc() {
  // An orbit of radius 0 has no arc: the strip stays straight.
  bentQuad()->setBend(radius != 0.0f ? bentQuad()->width / radius : 0.0f);
  bentQuad()->setOrigin(4);
  updateVisual();
}

void EnergyPullObject::local_start(QovBase* pullOwner, float orbitRadius, float rate, float angle) {
  setOwner(pullOwner);
  spinRate = rate;
  baseAngle = angle;
  radius = orbitRadius;
  // Needs radius to be set already, and must come before localToModel, which finds the collision
  // circle's place on the bent arc.
  shapeArc();
  Vec3 at;
  bentQuad()->localToModel(at, Vec3());
  auto* circle = new CollisionCircle();
  if (NetRole* role = QovNetwork::getActiveRole()) role->registerObject(circle, 0);
  circle->attach(this, at.x, at.y, at.z, CIRCLE_RADIUS);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  circles.appendChild(circle);
  if (isServing()) bHidden = 1;
}

void EnergyPullObject::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doFloat(spinRate);
  packet.doFloat(spinAngle);
  packet.doFloat(baseAngle);
  packet.doFloat(radius);
}

void EnergyPullObject::netPostReplicate() {
  GameObject::netPostReplicate();
  // Without a running game controller there is no list to enter, and the step is left out.
  if (GameController* gc = GameController::current()) registerCollisionCircles(&gc->playerCircles);
  // Comes after replication because the bend depends on the radius just received.
  shapeArc();
}

void EnergyPullObject::local_onCollision(CollisionCircle*, CollisionCircle*) {
  if (isServing()) bDead = 1;
}

void EnergyPullObject::tick(double time, double dt) {
  GameObject::tick(time, dt);
  spinAngle += spinRate * static_cast<float>(dt);
  // Keeps the angle in 0 to 2 pi for either direction of spin: 6.4 becomes about 0.117. One
  // correction is enough as long as a tick turns by less than a full circle.
  if (spinAngle >= 2 * ENERGY_PULL_OBJECT_PI) spinAngle -= 2 * ENERGY_PULL_OBJECT_PI;
  if (spinAngle < 0.0f) spinAngle += 2 * ENERGY_PULL_OBJECT_PI;
  float theta = baseAngle + spinAngle;
  Renderable* ship = findOwnerShip();
  // With no owner ship, the arc circles the world origin.
  Vec3 centre = ship ? ship->position : Vec3();
  // A quarter turn on from the radius lays the arc along the orbit: at theta 0 it sits to the
  // right of the ship and is turned by 90 degrees.
  rotation.z = theta + ENERGY_PULL_OBJECT_PI / 2;
  position = centre + Vec3(std::cos(theta), std::sin(theta), 0.0f) * radius;
  updateVisual();
  ServerScope server;
  if (server.isClient) return;
  NetRole* role = QovNetwork::getActiveRole();
  // The bStepped test keeps frames without a network step from sending again while stepCount rests
  // on a multiple of 100.
  if (role->bStepped && role->stepCount % RESYNC_STEPS == 0) setSpinAngle(spinAngle);
  checkCollisions();
}
