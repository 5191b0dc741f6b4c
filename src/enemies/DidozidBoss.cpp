/*
 * Drives a large boss whose speed, health, size and shots come from a tuning row. local_construct
 * lays the entry path; after that tick advances the controller, lets the authority start a new
 * path whenever the movers run out, and hands the output to animate as basePosition. animate
 * derives the visible position, scale and part angles from it, so the bobbing never feeds back
 * into the path. A hit sets hitPulse to 1, and its fading drives the wobble, the wing tremble and
 * the face. tune has to run before local_construct, which reads the path speed, health and scale.
 */
#include "enemies/DidozidBoss.h"

#include <algorithm>
#include <cmath>

#include "effects/BentQuad.h"
#include "effects/EffectDetail.h"
#include "effects/Feather.h"
#include "enemies/BossKit.h"
#include "enemies/Egg.h"
#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidBoss, Enemy);

namespace {

constexpr float PI = BossKit::PI;

class CallDidozidBossConstruct : public FloatArgCall {
  QOV_DECLARE_CLASS(CallDidozidBossConstruct)
public:
  using FloatArgCall::FloatArgCall;
  RuntimeClass* targetClass() override { return &DidozidBoss::classRecord; }
  void execute() override { static_cast<DidozidBoss*>(target)->local_construct(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallDidozidBossConstruct, FloatArgCall);

}  // namespace

const DidozidBoss::Tuning DidozidBoss::TUNINGS[3] = {
    {10000, 50000, 3.0, 10.0, 6.0, 60.0f, 50.0f, 150.0f, 0.0f, 1.0f,
     {{6, 1.0f, 1}, {7, 1.0f, 1}, {8, 1.0f, 1}, {9, 1.0f, 5}, {10, 1.0f, 10}}},
    {100000, 60000, 0.25, 1.5, 3.0, 80.0f, 50.0f, 200.0f, -100.0f, 1.0f,
     {{1, 1.0f, 1}, {6, 1.0f, 1}, {7, 1.0f, 1}, {8, 1.0f, 1}, {9, 1.0f, 1}, {10, 1.0f, 5}}},
    {100000, 40000, 0.5, 2.0, 3.0, 100.0f, 50.0f, 250.0f, -100.0f, 0.7f,
     {{0, 0.5f, 1}, {1, 1.0f, 1}, {7, 1.0f, 1}, {8, 1.0f, 1}, {9, 1.0f, 1}, {10, 1.0f, 3}}},
};

DidozidBoss::DidozidBoss() {
  resistantMask = 8;
  weakMask = 18;
  firstShotDelay = 3.0;
  ResourceManager* rm = qov->resourceManager;
  for (Renderable* part : parts) part->bEventsOff = true;
  body.setSkin(static_cast<Skin*>(rm->find("didozidBoss:0")));
  setWingFrame(wing1, "didozidBossWing:0");
  setWingFrame(wing2, "didozidBossWing:0");
  // One drawing serves both sides, mirrored by a negative x scale. The feet even share a single
  // skin, while each wing gets a bent skin of its own.
  wing2.scale = Vec3(-1.0f, 1.0f, 1.0f);
  foot1.setSkin(static_cast<Skin*>(rm->find("didozidBoss:1")));
  foot2.setSkin(foot1.pSkin);
  foot2.scale = Vec3(-1.0f, 1.0f, 1.0f);
  headFrames = static_cast<Texture*>(rm->find("didozidBossHead"));
  head.setSkin(headFrames->frames.empty() ? nullptr : headFrames->frames[0]);
  head.position = Vec3(0.0f, -2.0f, 0.0f);
  for (Renderable* part : parts) part->updateVisual();
}

DidozidBoss::~DidozidBoss() = default;

// A second call reuses the wing's BentQuad instead of allocating another. The cast relies on wings
// getting their skin only from here, and the wing is marked as owner because the skin is created
// with new.
void DidozidBoss::setWingFrame(Renderable& wing, const char* frame) {
  auto* skin = static_cast<BentQuad*>(wing.pSkin);
  if (!skin) {
    skin = new BentQuad();
    skin->segments = EffectDetail::isHigh() ? 16 : 8;
    wing.bOwnsSkin = 1;
  }
  skin->copyFrame(*static_cast<Quad*>(qov->resourceManager->find(frame)));
  skin->prepareStrip();
  skin->setOrigin(4);
  wing.setSkin(skin);
  wing.updateVisual();
}

BentQuad* DidozidBoss::wingSkin(Renderable& wing) const { return static_cast<BentQuad*>(wing.pSkin); }

void DidozidBoss::tune(const Tuning& t) {
  points = t.points;
  initialHealth = t.initialHealth;
  shotIntervalMin = t.shotIntervalMin;
  shotIntervalMax = t.shotIntervalMax;
  firstShotDelay = t.firstShotDelay;
  pathSpeed = t.pathSpeed;
  eggSpeedMin = t.eggSpeedMin;
  eggSpeedMax = t.eggSpeedMax;
  roamBottom = t.roamBottom;
  bossScale = t.bossScale;
  // Rows left out of the table are zero-initialised, so their count of 0 keeps them from
  // overwriting slot 0.
  for (const auto& row : t.loot)
    if (row.count > 0) setLoot(row.slot, row.chance, row.count);
}

void DidozidBoss::construct(float x) { CallDidozidBossConstruct(this, x).call(); }

void DidozidBoss::local_construct(float x) {
  Enemy::local_construct();
  float h = BossKit::viewHeight();
  // With a view 600 high the boss enters at y = 450, 150 above the upper edge, and stops at 150.
  // Both tangents point down, so it comes in vertically.
  BossKit::addPath(this, pathSpeed, false,
                   {{Vec3(x, 0.75f * h, 0.0f), Vec3(0.0f, -200.0f, 0.0f)},
                    {Vec3(x, 0.25f * h, 0.0f), Vec3(0.0f, -200.0f, 0.0f)}});
  setHealth(initialHealth);
  flapPhase = QovNetwork::getActiveRole()->netRandom.getF(1.0f);
  // The radii follow the tuning: at a scale of 0.7 the middle circle measures 35 and the side ones
  // 22.4.
  BossKit::addCircle(this, Vec3(0.0f, -32.0f, 0.0f), 50.0f * bossScale);
  BossKit::addCircle(this, Vec3(64.0f, 0.0f, 0.0f), 32.0f * bossScale);
  BossKit::addCircle(this, Vec3(-64.0f, 0.0f, 0.0f), 32.0f * bossScale);
}

void DidozidBoss::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  motionController->tick(time, dt);
  {
    // The braces end the scope before the animation. The controller has already ticked, so a path
    // that ended in this tick is replaced at once.
    ServerScope scope;
    if (!scope.isClient && !motionController->hasMovers()) roam();
  }
  basePosition = motionController->outputPosition;
  flapPhase = std::fmod(flapPhase + 0.5f * static_cast<float>(dt), 1.0f);
  animate(time, dt);
  Enemy::tick(time, dt);
}

void DidozidBoss::roam() {
  float r1 = localRandom();
  float r2 = localRandom();
  // Draws of 0.5 for x and 0.25 for y give (0, 0) in a rectangle from -300 to 300 across and -100
  // to 300 up.
  Vec3 target(roamLeft + (roamRight - roamLeft) * r2, roamBottom + (roamTop - roamBottom) * r1, 0.0f);
  Vec3 from = motionController->outputPosition;
  BossKit::addPath(this, pathSpeed, false,
                   {{from, BossKit::direction(motionController->outputRotation) * 200.0f},
                    {target, BossKit::towards(from, target) * 200.0f}});
}

// The factor 1.25 holds the last frame until the pulse drops below 0.8, which is a tenth of a
// second at the fading rate in animate. With 5 frames a pulse of 0.5 gives 4 * 0.625 = 2.5, cut to
// frame 2. The caller makes sure there is at least one frame.
int32_t DidozidBoss::headFrame(float pulse, int32_t frames) {
  return static_cast<int32_t>(static_cast<float>(frames - 1) * std::clamp(1.25f * pulse, 0.0f, 1.0f));
}

void DidozidBoss::animate(double time, double dt) {
  float k = std::cos(BossKit::TWO_PI * flapPhase);
  float s = bossScale;
  Vec3 at = basePosition + Vec3(0.0f, -16.0f * k, 0.0f);
  // Width is multiplied by f and height divided by it, so the area stays constant while breathing.
  // The last term swings twice as the pulse runs from 1 to 0 and vanishes without a hit.
  float f = 1.0f + k / 32.0f + 0.05f * hitPulse * std::sin(2.0f * BossKit::TWO_PI * hitPulse);
  // The boss leans into its flight: heading right gives -PI/16, left gives PI/16, and straight up
  // or down gives 0.
  Vec3 turn(0.0f, 0.0f, PI / 16.0f - (std::cos(motionController->outputRotation) + 1.0f) / 2.0f * PI / 8.0f);
  Vec3 size(f * s, s / f, 1.0f);
  setTransform(nullptr, &at, &turn, &size);
  // The transform above is needed on every peer, as the collision circles follow it. The parts
  // below matter only where there is a display, and hitPulse is also raised only there.
  if (!BossKit::isDisplayPeer()) return;
  // The wings swing between -PI/4 at k = -1 and 5 PI/16 at k = 1, and a fresh hit adds a tremble
  // of up to 0.25.
  float bend = (k / 2.0f + 0.5f) * 9.0f * PI / 16.0f - PI / 4.0f +
               0.25f * hitPulse * std::cos(64.0f * static_cast<float>(time));
  wingSkin(wing1)->setBend(bend);
  wingSkin(wing2)->setBend(bend);
  foot1.rotation.z = -bend / 8.0f;
  foot1.updateVisual();
  foot2.rotation.z = bend / 8.0f;
  foot2.updateVisual();
  auto n = static_cast<int32_t>(headFrames->frames.size());
  if (n > 0) {
    Skin* frame = headFrames->frames[headFrame(hitPulse, n)];
    if (head.pSkin != frame) {
      head.setSkin(frame);
      head.updateVisual();
    }
  }
  hitPulse = std::max(hitPulse - 2.0f * static_cast<float>(dt), 0.0f);
}

void DidozidBoss::updateVisual() {
  // The base goes first so that xform is current when the parts take it over.
  Enemy::updateVisual();
  for (Renderable* part : parts) {
    part->setPostXform(&xform);
    part->updateVisual();
  }
}

void DidozidBoss::render() {
  for (Renderable* part : parts) part->render();
  Enemy::render();
}

void DidozidBoss::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  if (!BossKit::isDisplayPeer()) return;
  hitPulse = 1.0f;
  double now = BossKit::engineTime();
  if (now > lastFeatherTime + 0.1) {
    float a = std::atan2(y - position.y, x - position.x);
    // This gives 0 to 2 feathers in high detail and 0 or 1 otherwise. A draw of 0 still restarts
    // the 0.1 second pause.
    int count = crtRand() % (EffectDetail::isHigh() ? 3 : 2);
    QovBase* layer = BossKit::displayEffects();
    for (int i = 0; i < count && layer; i++) {
      float r1 = localRandom();
      float r2 = localRandom();
      // The angles cover the half circle facing away from the struck side, from a + 90 to a + 270
      // degrees.
      layer->appendChild(new Feather(x, y, z, a + PI / 2.0f + r2 * PI, 50.0f + 150.0f * r1));
    }
    lastFeatherTime = now;
  }
  BossKit::hitSound(lastPluckSoundTime, killed, "chickPluck", 6, x, y, z, -0.25f, -0.1f);
}

void DidozidBoss::local_attack(float x, float y, float z, int32_t) {
  NetRole* role = QovNetwork::getActiveRole();
  // The egg starts up to 50 units to either side and 0 to 50 below the point, both scaled with the
  // boss.
  float dx = role->netRandom.getF(100.0f) - 50.0f;
  float dy = role->netRandom.getF(50.0f) - 50.0f;
  float speed = eggSpeedMin + role->netRandom.getF(eggSpeedMax - eggSpeedMin);
  auto* egg = new Egg();
  // The egg is registered before construct, because construct issues a replicated call on it.
  role->registerObject(egg, 0);
  egg->construct(x + dx * bossScale, y + dy * bossScale, z, -PI / 2.0f, speed, true, false);
  BossKit::place(egg, BossKit::shotLayer());
  playSoundNamedAt("eggDrop", x, y, z, -0.25f, 0.25f);
}

void DidozidBoss::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  // Shots are cleared ahead of the display check, so peers without a display clear them as well.
  if (QovBase* shots = BossKit::shotLayer()) shots->rpc_destroyChildren();
  if (!BossKit::isDisplayPeer()) return;
  BossKit::blast(position, bossScale, 0xFFFFFFFF, 0);
  playSoundNamedAt("explosionBoss", position.x, position.y, position.z, 0.0f, 0.0f);
  playSoundNamedAt("chickBossDie", position.x, position.y, position.z, 0.0f, 0.0f);
  BossKit::shake(0.05f, 2.0f);
}

void DidozidBoss::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  packet.doVector2(basePosition);
  packet.doFloat(flapPhase);
}
