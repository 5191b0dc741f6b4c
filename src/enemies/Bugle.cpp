/*
 * Runs a two-step attack loop on top of the base enemy's state timer: entering a state does its
 * work and schedules the other one. The zap is sent as a replicated call by a peer that is not a
 * client; when it runs, such a peer looks for a player circle on the beam and sends a second call
 * for the damage, while peers with an effects layer draw the beam. Movement comes from the motion
 * controller, but the facing is fixed by side at construction.
 */
#include "enemies/Bugle.h"

#include "effects/EffectDetail.h"
#include "effects/LaserBeamGreen.h"
#include "effects/MuzzleFlash.h"
#include "effects/SparkFlash.h"
#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Bugle, Enemy);

namespace {

constexpr float FACING_LEFT = 3.1415927f;
constexpr float FLASH_HEIGHT = 58.0f;
// Local offset that muzzle() takes through the bugle's transform: unrotated at scale 1, a bugle at
// (100, 200) fires from (148, 185).
const Vec3 BELL_MOUTH(48.0f, -15.0f, 0.0f);
// A client waits for the server's state change instead of counting a received delay down.
constexpr double CLIENT_WAIT = 999999.0;

// Wire: delay, zapInterval (16-bit floats), side (varint).
class CallBugleConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallBugleConstruct)
public:
  explicit CallBugleConstruct(QovBase* object = nullptr, double d = 0.0, double i = 0.0, int32_t s = 0)
      : WeaponsCall(object), delay(d), interval(i), side(s) {}
  RuntimeClass* targetClass() override { return &Bugle::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doDouble16(delay);
    p.doDouble16(interval);
    p.doInt(side);
  }
  void execute() override { static_cast<Bugle*>(target)->local_construct(delay, interval, side); }
  double delay;
  double interval;
  int32_t side;
};
QOV_IMPLEMENT_HASHED_CLASS(CallBugleConstruct, WeaponsCall);

// The bugle's own attack call: Enemy::attack's arguments and handler.
class CallBugleAttack : public PointIntCall {
  QOV_DECLARE_CLASS(CallBugleAttack)
public:
  using PointIntCall::PointIntCall;
  RuntimeClass* targetClass() override { return &Bugle::classRecord; }
  void execute() override { static_cast<Bugle*>(target)->local_attack(point.x, point.y, point.z, value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBugleAttack, PointIntCall);

class CallBugleZapHit : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallBugleZapHit)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Bugle::classRecord; }
  RuntimeClass* argClass() override { return &CollisionCircle::classRecord; }
  void execute() override {
    // A call whose circle is null does nothing; local_zapHit relies on this test, as it uses the
    // circle unchecked.
    if (object) static_cast<Bugle*>(target)->local_zapHit(static_cast<CollisionCircle*>(object));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBugleZapHit, ObjectArgCall);

}  // namespace

Bugle::Bugle() {
  // The view width is read once here, so a later change of view does not alter the reach of an
  // existing bugle.
  beamLength = BossKit::viewWidth();
  points = 15000;
  setLoot(0, 0.033333335f, 1);
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bugle:0")));
}

Bugle::~Bugle() = default;

void Bugle::construct(double delay, double interval, int32_t newSide) {
  CallBugleConstruct(this, delay, interval, newSide).call();
}

void Bugle::sendAttack(float x, float y, float z, int32_t value) { CallBugleAttack(this, Vec3(x, y, z), value).call(); }
void Bugle::zapHit(CollisionCircle* circle) { CallBugleZapHit(this, circle).call(); }

void Bugle::local_construct(double delay, double interval, int32_t newSide) {
  Enemy::local_construct();
  zapInterval = interval;
  side = newSide;
  // Side 1 faces right; any other value faces left, and netPostReplicate splits the cases the same
  // way for the mirroring.
  setHeading(side == 1 ? 0.0f : FACING_LEFT);
  setHealth(planetScaled(500, 150));
  BossKit::addCircle(this, Vec3(-15.0f, -12.0f, 0.0f), 25.0f);
  // Starts the loop, after zapInterval and side are stored, since the states and the drawing
  // depend on them.
  gotoState(STATE_BEEP, delay);
}

void Bugle::netPostReplicate() {
  Enemy::netPostReplicate();
  // Set here rather than in local_construct because side may also arrive through netReplicate,
  // which does not run the constructor call.
  scale = Vec3(side == 1 ? 1.0f : -1.0f, 1.0f, 1.0f);
  updateVisual();
}

void Bugle::tick(double time, double dt) {
  if (motionController) {
    motionController->tick(time, dt);
    // Only the position is taken from the controller; its rotation is ignored, so the bugle keeps
    // its facing on a curved path.
    const Vec3& out = motionController->outputPosition;
    setPosition(out.x, out.y, out.z);
  }
  // The flash is given a world position when it is made, so it has to be moved along after the
  // bugle has moved. This places every Renderable child 58 units above the bugle, which a new
  // child of another kind would also get.
  for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
    QovBase* child = QovBase::fromLink(it.current);
    // The class test must come before the unchecked cast below.
    if (!child || !child->getClass()->isDerivedFrom(&Renderable::classRecord)) continue;
    auto* flash = static_cast<Renderable*>(child);
    flash->setPosition(position.x, position.y + FLASH_HEIGHT, position.z);
  }
  Enemy::tick(time, dt);
}

// With a delay of 2 s and a zapInterval of 3 s it beeps at 2, zaps at 2.5, beeps at 5.5 and zaps
// at 6, a cycle of 3.5 s.
void Bugle::local_onStateChange() {
  switch (state) {
    case STATE_BEEP:
      if (BossKit::isDisplayPeer()) {
        appendChild(new MuzzleFlash(position.x, position.y + FLASH_HEIGHT, position.z, 0xFFFFFFFF, 1.0f, 2.5, 3));
        playSoundNamedAt("bugleBeep", position.x, position.y, position.z, 0.0f, 0.0f);
      }
      // Outside the display test, so that a peer without a display still moves on to the zap.
      gotoState(STATE_ZAP, BEEP_TO_ZAP);
      break;
    case STATE_ZAP: {
      {
        ServerScope scope;
        // Clients do not send; they run the zap when the replicated call reaches them.
        if (!scope.isClient) sendAttack(position.x, position.y, position.z, 0);
      }
      gotoState(STATE_BEEP, zapInterval);
      break;
    }
    default: break;
  }
}

Vec3 Bugle::muzzle() {
  Vec3 m;
  local2world(m, BELL_MOUTH);
  return m;
}

// The received arguments are ignored: the beam is built from this peer's own position and heading
// at the moment the call runs.
void Bugle::local_attack(float, float, float, int32_t) {
  Vec3 m = muzzle();
  {
    ServerScope scope;
    if (!scope.isClient) {
      GameController* gc = PlayField::controller();
      // At most one circle is hit by a zap, even when several lie on the beam. Without a game
      // controller the list is null.
      if (CollisionCircle* circle = PlayField::firstCircle(gc ? &gc->playerCircles : nullptr, [&](CollisionCircle* c) {
            return c->intersectsBeam(m, heading, beamLength, 0.0f, nullptr, nullptr);
          }))
        zapHit(circle);
    }
  }
  QovBase* layer = clientLayer(&GameController::layerLowEffects);
  if (!layer) return;
  layer->appendChild(new LaserBeamGreen(m.x, m.y, m.z, beamLength, heading, 0));
  playSoundNamedAt("bugleZap", position.x, position.y, position.z, 0.0f, 0.0f);
}

// The circle's own centre serves as the hit point, not the place where the beam enters it.
void Bugle::local_zapHit(CollisionCircle* circle) {
  circle->damageOwner(this, ZAP_DAMAGE, ZAP_KIND, circle->centre.x, circle->centre.y, circle->centre.z);
}

void Bugle::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastRicochetTime, killed, "ricochet", 3, x, y, z, -0.25f, 0.25f);
}

void Bugle::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  // The base handler has already run, so a peer without a display loses only the sparks and the
  // sound.
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  int sparks = EffectDetail::level() != 0 ? 10 : 5;
  layer->appendChild(new SparkFlash(sparks, position.x, position.y, position.z, 100.0f, 200.0f, 0.0f,
                                    BossKit::TWO_PI, 0xFF8080FF, 1.0, 5.0f));
  playSoundNamedAt("explosionSmall", position.x, position.y, position.z, -0.25f, 0.0f);
}

// One function both writes and reads, so the order of fields is the wire format. Times go as
// 16-bit floats and may arrive slightly rounded.
void Bugle::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  StateBase::netSerialize(packet);
  packet.doDouble16(stateLeft);
  packet.doInt(stateGoto);
  // Applies only when reading, which leaves the sender's timer alone, and only to a pending
  // change: a received 1.2 becomes 999999, a 0 stays 0.
  if (!packet.bWriting && stateLeft > 0.0) stateLeft = CLIENT_WAIT;
  packet.doInt(side);
  packet.doDouble16(zapInterval);
}
