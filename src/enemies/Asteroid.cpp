/*
 * Moves a rock in a straight line from its construction to its death or its exit from the view.
 * construct sends the arguments through a call object to local_construct, which derives health,
 * collision circle and velocity from them. netPostReplicate then looks up what is not sent, namely
 * frames, points and loot, so material and size must be in place before it runs. Each peer
 * advances the motion itself in tick, while removal is left to the serving side.
 */
#include "enemies/Asteroid.h"

#include <algorithm>
#include <cmath>

#include "effects/Explosion.h"
#include "effects/PropFrames.h"
#include "effects/Smoke.h"
#include "enemies/BossKit.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Asteroid, Enemy);

namespace {

// Wire: material (varint), position (doVector2), speed, heading (floats), size (varint).
class CallAsteroidConstruct : public PointArgCall {
  QOV_DECLARE_CLASS(CallAsteroidConstruct)
public:
  explicit CallAsteroidConstruct(QovBase* object = nullptr, int32_t m = 0, Vec3 at = {}, float s = 0.0f,
                                 float h = 0.0f, int32_t z = 0)
      : PointArgCall(object, at), material(m), speed(s), heading(h), size(z) {}
  RuntimeClass* targetClass() override { return &Asteroid::classRecord; }
  void serializeArgs(Packet& p) override {
    // Calls WeaponsCall's version directly because the point is written here, between material and
    // speed.
    WeaponsCall::serializeArgs(p);
    p.doInt(material);
    p.doVector2(point);
    p.doFloat(speed);
    p.doFloat(heading);
    doIntInRange(p, size, 0, Asteroid::SIZE_COUNT - 1, "asteroid size out of range");
  }
  void execute() override {
    static_cast<Asteroid*>(target)->local_construct(material, point.x, point.y, point.z, speed, heading, size);
  }
  int32_t material;
  float speed;
  float heading;
  int32_t size;
};
QOV_IMPLEMENT_HASHED_CLASS(CallAsteroidConstruct, PointArgCall);

}  // namespace

// Each peer draws its own starting phase, so rocks do not turn in step and the same rock may show
// different frames on two peers.
Asteroid::Asteroid() { animPhase = localRandom(); }

Asteroid::~Asteroid() = default;

const Asteroid::SizeRow& Asteroid::row(int32_t size) {
  if (size < 0 || size >= SIZE_COUNT) qovLog("Asteroid::row", "WARNING: asteroid size %d outside 0..2.", size);
  return SIZES[std::clamp(size, 0, SIZE_COUNT - 1)];
}

void Asteroid::construct(int32_t newMaterial, float x, float y, float z, float speed, float newHeading,
                         int32_t newSize) {
  CallAsteroidConstruct(this, newMaterial, Vec3(x, y, z), speed, newHeading, newSize).call();
}

void Asteroid::local_construct(int32_t newMaterial, float x, float y, float z, float speed, float newHeading,
                               int32_t newSize) {
  Enemy::local_construct();
  material = newMaterial;
  size = std::clamp(newSize, 0, SIZE_COUNT - 1);
  // Looked up with the unclamped size so that a bad value still logs its warning; size itself is
  // already clamped for later use.
  const SizeRow& r = row(newSize);
  setHealth(planetScaled(r.healthBase, r.healthPerPlanet));
  // The three sizes get radii of 14.4, 24 and 36.
  BossKit::addCircle(this, Vec3(), BASE_RADIUS * r.scale);
  setHeading(newHeading);
  // Needs setHeading first, since headingDir supplies the direction.
  velocity = headingDir * speed;
  setPosition(x, y, z);
  // Tilts only the picture, by up to 45 degrees either way; the flight direction stays newHeading.
  rotation.z = newHeading + (localRandom() * BossKit::PI / 2.0f - BossKit::PI / 4.0f);
  updateVisual();
  setScale(r.scale);
  // Faster rocks turn faster: speed 100 gives a rate of 0.5, speed 300 gives 1.
  animRate = 0.5f + 0.5f * (speed - 100.0f) / 200.0f;
}

void Asteroid::netPostReplicate() {
  Enemy::netPostReplicate();
  frames = static_cast<Texture*>(qov->resourceManager->find(material == MATERIAL_ROCK ? "asteroid" : "asteroidLava"));
  const SizeRow& r = row(size);
  points = planetScaled(r.pointsBase, POINTS_PER_PLANET);
  // Doubles over the campaign, from 1/60 at progress 0 to 1/30 at progress 1.
  float q = 1.0f / (60.0f - 30.0f * campaignProgress());
  setLoot(1, q, 1);
  setLoot(0, q, 1);
  // The count is the size index, so the smallest rock passes 0 here.
  setLoot(5, 0.1f, size);
}

bool Asteroid::hasLeft(const Vec3& p, const Vec3& v, float margin) {
  float halfW = static_cast<float>(PlayField::halfViewWidth()) + margin;
  float halfH = static_cast<float>(PlayField::halfViewHeight()) + margin;
  // Each side also tests the direction, so a rock placed outside and flying in is kept. With a
  // half width of 400, a rock at x = 450 stays while v.x is negative and counts as gone at zero or
  // more.
  return (p.x > halfW && v.x >= 0.0f) || (p.x < -halfW && v.x <= 0.0f) || (p.y > halfH && v.y >= 0.0f) ||
         (p.y < -halfH && v.y <= 0.0f);
}

void Asteroid::removeWhenGone(float margin) {
  ServerScope scope;
  if (!scope.isClient && !isVisible() && hasLeft(position, velocity, margin)) bDead = 1;
}

void Asteroid::tick(double time, double dt) {
  Vec3 next = position + velocity * static_cast<float>(dt);
  // A negative rate (a speed below 50) turns the frames backwards; the phase stays in [0, 1).
  animPhase = PropFrames::advancePhase(animPhase, dt * animRate);
  if (animPhase < 0.0f) animPhase += 1.0f;
  // With no frames loaded the skin passed on is null, and the rock still moves.
  Skin* frame = frames && !frames->frames.empty() ? PropFrames::loopFrame(frames, animPhase) : nullptr;
  setTransform(frame, &next, nullptr, nullptr);
  removeWhenGone(0.0f);
  Enemy::tick(time, dt);
}

void Asteroid::crunch(const Vec3& at, float lo, float hi) {
  playSoundNamedAt(stringFormat("rock%d", 1 + crtRand() % 4).c_str(), at.x, at.y, at.z, lo, hi);
}

void Asteroid::local_onDeath(QovBase* killer) {
  // Runs before the layer test, so Enemy's part of the death happens on peers without an effects
  // layer too.
  Enemy::local_onDeath(killer);
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  // Sizes the effect to the rock: at scale 1.5 the values 10 and 50 become 15 and 75.
  float s = scale.x;
  const Vec3& p = position;
  if (material == MATERIAL_ROCK)
    layer->appendChild(new Smoke(5, p.x, p.y, p.z, 10.0f * s, 50.0f * s, 0.0f, BossKit::TWO_PI, 2.0, 3.0, 1.5f * s,
                                 3.0f * s, 0xFFFFFFFF));
  else if (material == MATERIAL_LAVA)
    layer->appendChild(new Explosion(5, p.x, p.y, p.z, 10.0f * s, 50.0f * s, 0.0f, BossKit::TWO_PI, 2.0, 3.0,
                                     1.5f * s, 3.0f * s, 0xFFFFFFFF));
  // Small rocks sound higher: offsets 0.5 to 0.6 for size 0, against 0 to 0.1 for size 2.
  crunch(position, row(size).soundPitch, row(size).soundPitch + 0.1f);
}

void Asteroid::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // Receivers need the velocity to fly the rock themselves between updates.
  packet.doVector2(velocity);
  packet.doFloat(animRate);
  packet.doInt(material);
  doIntInRange(packet, size, 0, SIZE_COUNT - 1, "asteroid size out of range");
}
