/*
 * Flies a beam segment and shortens it as it emerges and as it is absorbed. spawn and setCutLength
 * send calls whose execute runs the local_ versions. Lengths are measured from the spawn point:
 * travelled is how far the front has flown, cutLength where a hit stopped it. Where the scope is
 * not a client, tick tests the body and decides removal; where it is not a server, it crops the
 * sprite from those two numbers.
 */
#include "weapons/EnergyBullet.h"

#include <algorithm>

#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "graphics/CroppedQuad.h"
#include "graphics/ResourceManager.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(EnergyBullet, Bullet);

// Wire: owner, point, angle, then the speed (doFloat).
class EnergyBulletSpawnCall : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(EnergyBulletSpawnCall)
public:
  EnergyBulletSpawnCall(QovBase* o = nullptr, QovBase* ow = nullptr, Vec3 pt = {}, float a = 0.0f, float s = 0.0f)
      : OwnerPointAngleCall(o, ow, pt, a), speed(s) {}
  RuntimeClass* targetClass() override { return &EnergyBullet::classRecord; }
  void serializeArgs(Packet& p) override {
    OwnerPointAngleCall::serializeArgs(p);
    p.doFloat(speed);
  }
  void execute() override {
    static_cast<EnergyBullet*>(target)->local_construct(owner, point.x, point.y, point.z, angle, speed);
  }
  float speed;
};
QOV_IMPLEMENT_HASHED_CLASS(EnergyBulletSpawnCall, OwnerPointAngleCall);

class EnergyBulletCutCall : public FloatArgCall {
  QOV_DECLARE_CLASS(EnergyBulletCutCall)
public:
  using FloatArgCall::FloatArgCall;
  RuntimeClass* targetClass() override { return &EnergyBullet::classRecord; }
  void execute() override { static_cast<EnergyBullet*>(target)->local_setCutLength(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(EnergyBulletCutCall, FloatArgCall);

EnergyBullet::EnergyBullet() {
  // croppedSkin casts pSkin without a test, so the skin must stay a CroppedQuad; change the
  // picture through setSourceSprite.
  setSkin(new CroppedQuad);
  bOwnsSkin = 1;
  // Kept off because tick removes the bullet later, once the beam has run out.
  bRemoveOnHit = 0;
}

EnergyBullet::~EnergyBullet() = default;

CroppedQuad* EnergyBullet::croppedSkin() const { return static_cast<CroppedQuad*>(pSkin); }

void EnergyBullet::setSourceSprite(const char* name) {
  croppedSkin()->setSource(static_cast<Quad*>(qov->resourceManager->find(name)));
  updateVisual();
}

float EnergyBullet::spriteLength() const {
  const CroppedQuad* skin = croppedSkin();
  return skin->source ? skin->source->width : 0.0f;
}

void EnergyBullet::spawn(QovBase* ownerObject, float x, float y, float z, float angle, float s) {
  EnergyBulletSpawnCall(this, ownerObject, Vec3(x, y, z), angle, s).call();
}

void EnergyBullet::local_construct(QovBase* ownerObject, float x, float y, float z, float angle, float s) {
  GameObject::setOwner(ownerObject);
  bPlayerShot = owner.get() != nullptr;
  setHeading(angle);
  setPosition(x, y, z);
  speed = s;
  velocity = Vec3(headingDir.x * s, headingDir.y * s, headingDir.z * s);
  rotation.z = angle;
  // The length runs along x, so the thickness scales y alone.
  scale = Vec3(1.0f, thicknessScale, 1.0f);
  updateVisual();
  if (bPlayerShot) PlayField::count(&CareerStats::shotsFired, 1);
}

void EnergyBullet::setCutLength(float length) { EnergyBulletCutCall(this, length).call(); }

void EnergyBullet::local_setCutLength(float length) { cutLength = length; }

void EnergyBullet::tick(double, double dt) {
  float d = static_cast<float>(dt);
  travelled += speed * d;
  setPosition(position.x + velocity.x * d, position.y + velocity.y * d, position.z + velocity.z * d);
  {
    ServerScope scope;
    if (!scope.isClient) {
      if (!isVisible()) bDead = 1;
      // With L 100 and cutLength 270, the bullet goes once travelled exceeds 370.
      if (bHasHit && cutLength + spriteLength() < travelled) bDead = 1;
      if (!bHasHit) testBody();
    }
  }
  ClientScope scope;
  // A bullet spawned without its kind's sprite (received data) has nothing to crop.
  if (scope.isServer || !croppedSkin()->source) return;
  float length = spriteLength();
  // With L 100 and 30 travelled, the rear crop is 70, leaving the 30 that have emerged. With a cut
  // at 270 and 300 travelled, the front crop is 30. Outside those phases the arguments are
  // negative, so crop has to accept values below 0.
  croppedSkin()->crop(bClipRear ? length - travelled : 0.0f, bClipFront ? travelled - cutLength : 0.0f);
}

// The body flown so far (at most bodyFraction x L) against the circle list; the first circle
// met stops the front there and is hit at the point of contact.
void EnergyBullet::testBody() {
  GameController* gc = PlayField::controller();
  if (!gc) return;
  // Capped at travelled so that the body never reaches back behind the spawn point: with L 100 and
  // 30 travelled it is 30, not 80.
  float body = std::min(bodyFraction * spriteLength(), travelled);
  Vec3 tail(position.x - headingDir.x * body, position.y - headingDir.y * body, position.z - headingDir.z * body);
  float distance = 0.0f;
  CollisionCircle* circle =
      PlayField::firstCircle(bPlayerShot ? &gc->enemyCircles : &gc->playerCircles, [&](CollisionCircle* c) {
        // The walk ends at the first match, so distance still holds that circle's value
        // afterwards.
        return c->intersectsBeam(tail, heading, body, 0.0f, &distance, nullptr);
      });
  if (!circle) return;
  // Turns the contact into a distance from the spawn point: travelled 300, body 80 and distance 50
  // give 270.
  setCutLength((travelled - body) + distance);
  hitAt(circle, tail.x + headingDir.x * distance, tail.y + headingDir.y * distance, tail.z + headingDir.z * distance);
  // Ends the testing in tick, so one bullet hits at most one circle.
  bHasHit = 1;
}

void EnergyBullet::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doVector2(velocity);
  // Sent along with travelled so that a receiver can crop a shot already in flight.
  packet.doFloat(cutLength);
  packet.doFloat(travelled);
  packet.doFloat(speed);
}
