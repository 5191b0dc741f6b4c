/*
 * Runs an emitter that stays with the ship and hits by search instead of by flight. strike() picks
 * a circle, sends the hit through hitAt and calls setTarget when the choice has changed; the
 * handlers of setTarget and setFiring keep target, bFiring and the looping sound in step. tick()
 * then draws from that state through layout(), which only reads the target and never chooses one.
 * makeVisuals must have run before anything is drawn, and setSounds before a loop starts.
 */
#include "weapons/BulletChained.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/ArcEffect.h"
#include "effects/EffectDetail.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "game/PlayerObject.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/VertexBuffer.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletChained, BulletPersistent);

namespace {

// A draw of 16384 gives 0.5. The result stays below 1 as long as crtRand returns less than 32768,
// since the mask alone would let through twice that.
float unitRandom() { return static_cast<float>(crtRand() & 0xFFFF) / 32768.0f; }

// Start value of the nearest-circle search; a circle has to be closer than this to be chosen.
constexpr float NO_TARGET_DISTANCE = 100000000.0f;
constexpr int DEBUG_SEARCH_CONE = 0x100;
constexpr float SEARCH_CONE_LENGTH = 400.0f;

}  // namespace

// Wire: owner, point, aimAngle, searchAngle, damage (doInt), strength.
class BulletChainedConstructCall : public OwnerPointCall {
  QOV_DECLARE_CLASS(BulletChainedConstructCall)
public:
  // The defaults let a call be built without arguments; serializeArgs covers each field that this
  // class adds.
  BulletChainedConstructCall(QovBase* o = nullptr, QovBase* ow = nullptr, Vec3 pt = {}, float aim = 0.0f,
                             float search = 0.0f, int32_t dmg = 0, float str = 0.0f)
      : OwnerPointCall(o, ow, pt), aimAngle(aim), searchAngle(search), damage(dmg), strength(str) {}
  RuntimeClass* targetClass() override { return &BulletChained::classRecord; }
  // The order of these lines is the wire format, base arguments first, so a change here has to
  // reach every peer.
  void serializeArgs(Packet& p) override {
    OwnerPointCall::serializeArgs(p);
    p.doFloat(aimAngle);
    p.doFloat(searchAngle);
    p.doInt(damage);
    p.doFloat(strength);
  }
  void execute() override {
    static_cast<BulletChained*>(target)->local_construct(owner, point.x, point.y, point.z, aimAngle, searchAngle,
                                                         damage, strength);
  }
  float aimAngle, searchAngle;
  int32_t damage;
  float strength;
};
QOV_IMPLEMENT_HASHED_CLASS(BulletChainedConstructCall, OwnerPointCall);

class BulletChainedTargetCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(BulletChainedTargetCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &BulletChained::classRecord; }
  RuntimeClass* argClass() override { return &CollisionCircle::classRecord; }
  void execute() override {
    // A null object stays null through the cast and reaches local_setTarget as "no target", so it
    // must not be filtered out here.
    static_cast<BulletChained*>(target)->local_setTarget(static_cast<CollisionCircle*>(object));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletChainedTargetCall, ObjectArgCall);

class BulletChainedFiringCall : public WeaponsCall {
  QOV_DECLARE_CLASS(BulletChainedFiringCall)
public:
  explicit BulletChainedFiringCall(QovBase* o = nullptr, bool b = false) : WeaponsCall(o), bFiring(b) {}
  RuntimeClass* targetClass() override { return &BulletChained::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doBool(bFiring);
  }
  void execute() override { static_cast<BulletChained*>(target)->local_setFiring(bFiring); }
  bool bFiring;
};
QOV_IMPLEMENT_HASHED_CLASS(BulletChainedFiringCall, WeaponsCall);

BulletChained::BulletChained() = default;
BulletChained::~BulletChained() = default;

void BulletChained::makeVisuals(ArcEffect* arc, const char* flare, uint32_t colour) {
  arcEffect = arc;
  appendChild(arcEffect);
  Skin* skin = static_cast<Skin*>(qov->resourceManager->find(flare));
  // Both flares start hidden, as does the arc; layout() shows them according to bFiring and the
  // target. The three are made together, which is why tick() need only test arcEffect.
  for (Renderable** part : {&muzzleFlare, &impactFlare}) {
    *part = new Renderable;
    (*part)->setSkin(skin);
    (*part)->color = colour;
    (*part)->bHidden = 1;
    appendChild(*part);
  }
  arcEffect->bHidden = 1;
}

void BulletChained::setSounds(const char* miss, const char* hit) {
  missSound = static_cast<Sound*>(qov->resourceManager->find(miss));
  hitSound = static_cast<Sound*>(qov->resourceManager->find(hit));
}

void BulletChained::construct(QovBase* ownerObject, float x, float y, float z, float aim, float search,
                              int32_t dmg, float str) {
  BulletChainedConstructCall(this, ownerObject, Vec3(x, y, z), aim, search, dmg, str).call();
}

void BulletChained::local_construct(QovBase* ownerObject, float x, float y, float z, float aim, float search,
                                    int32_t dmg, float str) {
  GameObject::setOwner(ownerObject);
  setPosition(x, y, z);
  // The direction is kept in aimAngle and not in the heading, because the emitter itself does not
  // fly. No shot is counted here: strike() counts each one.
  aimAngle = aim;
  damage = dmg;
  searchAngle = search;
  strength = str;
}

void BulletChained::setTarget(CollisionCircle* circle) { BulletChainedTargetCall(this, circle).call(); }

void BulletChained::local_setTarget(CollisionCircle* circle) {
  target.set(circle);
  // A null circle also leaves the emitter firing: it means that the last strike found nothing, not
  // that the trigger was let go. Only the loop changes, to the miss sound.
  bFiring = 1;
  playLoop(circle ? hitSound : missSound);
}

void BulletChained::setFiring(bool b) { BulletChainedFiringCall(this, b).call(); }

void BulletChained::local_setFiring(bool b) {
  bFiring = b;
  // Letting go drops the target too, so through these handlers a held target goes with bFiring
  // set. layout() relies on that when it shows the impact flare without testing bFiring.
  if (!b) target.set(nullptr);
  if (b) return playLoop(missSound);
  ClientScope scope;
  if (!scope.isServer) soundLoop.stop(0.25);
}

Vec3 BulletChained::shipPosition() {
  PlayerObject* ship = ownerShip();
  return ship ? ship->position : worldOrigin();
}

void BulletChained::playLoop(Sound* sound) {
  ClientScope scope;
  if (scope.isServer) return;
  Vec3 at = shipPosition();
  // The pitch offset runs from -0.15 at strength 0 through 0 at strength 0.5 to 0.15 at strength
  // 1.
  soundLoop.play(sound, at.x, at.y, at.z, strength * 0.3f - 0.15f, 0.0);
}

void BulletChained::strike() {
  const Vec3 origin = worldOrigin();
  float best = NO_TARGET_DISTANCE;
  CollisionCircle* chosen = nullptr;
  GameController* gc = PlayField::controller();
  // The callback returns false even for a match, so the walk goes through the whole list and best
  // ends as the smallest centre distance. On a tie the earlier circle stays.
  PlayField::firstCircle(gc ? &gc->enemyCircles : nullptr, [&](CollisionCircle* c) {
    if (!c->isOnRay(origin, aimAngle, searchAngle, false)) return false;
    float d = (c->centre - origin).length();
    if (d < best) {
      best = d;
      chosen = c;
    }
    return false;
  });
  if (chosen) {
    Vec3 v = chosen->centre - origin;
    float theta = std::atan2(v.y, v.x);
    // The reach ends at the circle's near edge. With the origin at y -200 and a half view height
    // of 300 the limit is 500, so a centre 450 away with radius 20 gives reach 430 and is hit. If
    // the nearest circle fails this test, no farther one is tried and the strike has no target.
    float reach = v.length() - chosen->radius;
    if (reach < static_cast<float>(PlayField::halfViewHeight()) - origin.y)
      hitAt(chosen, origin.x + reach * std::cos(theta), origin.y + reach * std::sin(theta), origin.z);
    else
      chosen = nullptr;
  }
  // Sending only a change keeps the sound loop from being started again at each strike on the same
  // circle.
  if (chosen != target.get()) setTarget(chosen);
  // Each strike counts as a shot fired, with or without a target; the impact is counted in
  // Bullet::local_onHit.
  PlayField::count(&CareerStats::shotsFired, 1);
}

void BulletChained::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  Bullet::local_onHit(circle, x, y, z);
  ClientScope scope;
  if (scope.isServer || !EffectDetail::isHigh()) return;
  PlayField::addEffect(new ParticleEmitter(2, x, y, z, 50.0f, 75.0f, 0.0f, 6.2831855f, 0xffffffff, 2.0));
}

void BulletChained::tick(double time, double dt) {
  // The wobble moves on first, so that layout() reads this tick's value and progress.
  wobble.tick(time, dt);
  {
    ClientScope scope;
    if (!scope.isServer && arcEffect) layout();
  }
  QovBase::tick(time, dt);
}

// The arc from the world origin: bent onto the held target, else straight along aimAngle for
// one screen height; the flares flicker with the arc's width.
void BulletChained::layout() {
  // The width is drawn anew at each layout: at strength 1 it lies between 0.75 and 3.
  float width = strength * 3.0f * (unitRandom() * 0.75f + 0.25f);
  arcEffect->bHidden = !bFiring;
  muzzleFlare->bHidden = !bFiring;
  impactFlare->bHidden = 1;
  const Vec3 origin = worldOrigin();
  const Vec3 flareScale(width, width, 1.0f), arcScale(1.0f, strength, 1.0f);
  muzzleFlare->setTransform(nullptr, &origin, nullptr, &flareScale);
  if (CollisionCircle* circle = target.getAs<CollisionCircle>()) {
    Vec3 v = circle->centre - origin;
    float reach = v.length() - circle->radius;
    float theta = std::atan2(v.y, v.x);
    if (wobble.progress >= 1.0f) {
      // The sign of position.x picks the side of the bend: 0 to 1 for a positive x, -1 to 0 for a
      // negative one, and -1 to 1 at exactly 0, where a draw of 0.75 gives 0.5. A new goal is set
      // only once the last move is done.
      float lo = position.x > 0.0f ? 0.0f : -1.0f, hi = position.x < 0.0f ? 0.0f : 1.0f;
      wobble.moveTo(lo + (hi - lo) * unitRandom());
    }
    arcEffect->setShape(reach, wobble.value, 1);
    const Vec3 rot(0.0f, 0.0f, theta);
    arcEffect->setTransform(nullptr, &origin, &rot, &arcScale);
    const Vec3 impact(origin.x + reach * std::cos(theta), origin.y + reach * std::sin(theta), origin.z);
    impactFlare->bHidden = 0;
    impactFlare->setTransform(nullptr, &impact, nullptr, &flareScale);
    soundLoop.setPosition(circle->centre.x, circle->centre.y, circle->centre.z);
    return;
  }
  arcEffect->setShape(static_cast<float>(PlayField::viewHeight()), 0.0f, 0);
  const Vec3 rot(0.0f, 0.0f, aimAngle);
  arcEffect->setTransform(nullptr, &origin, &rot, &arcScale);
  Vec3 ship = shipPosition();
  soundLoop.setPosition(ship.x, ship.y, ship.z);
  // The target can be empty while the hit loop is still playing. Comparing with the channel's
  // sound makes the switch happen once and not at every tick.
  if (soundLoop.channel && soundLoop.channel->pSound == hitSound) playLoop(missSound);
}

void BulletChained::render() {
  GameObject::render();
  if (!(qov->debugLevel & DEBUG_SEARCH_CONE) || !qov->pQovGraphics) return;
  ClientScope scope;
  if (!scope.isServer) drawSearchCone();
}

void BulletChained::drawSearchCone() {
  if (!searchCone) searchCone = std::make_unique<VertexBuffer>(3);
  const Vec3 origin = worldOrigin();
  Vertex* v = searchCone->pVertexArray;
  v[0] = Vertex{origin.x, origin.y, origin.z, 0x2000ffff, 0.0f, 0.0f};
  for (int side = 0; side < 2; side++) {
    // The two edges lie half of searchAngle to each side: an angle of 0.5 gives aimAngle - 0.25
    // and aimAngle + 0.25.
    const float angle = aimAngle + (side ? 0.5f : -0.5f) * searchAngle;
    v[1 + side] = Vertex{origin.x + SEARCH_CONE_LENGTH * std::cos(angle), origin.y + SEARCH_CONE_LENGTH * std::sin(angle),
                         origin.z, 0x40ffffff, 0.0f, 0.0f};
  }
  searchCone->update();
  // The vertices are already in world coordinates, so a transform left from earlier drawing would
  // displace the triangle.
  qov->pQovGraphics->resetWorldTransform();
  searchCone->draw(nullptr, VertexBuffer::TRIANGLELIST, 0, -1);
}

void BulletChained::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doFloat(aimAngle);
  packet.doFloat(searchAngle);
  // bFiring is a byte and doBool works on a bool, so the value goes through a local and is written
  // back afterwards. The held target is not part of this data.
  bool firing = bFiring != 0;
  packet.doBool(firing);
  bFiring = firing;
  packet.doInt(damage);
  packet.doFloat(strength);
}
