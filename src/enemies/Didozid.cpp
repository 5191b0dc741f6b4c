/*
 * Runs a flapping bird enemy whose body, wings and eyelids are placed and drawn separately. Each
 * tick advances the motion controller, derives the body's bob, squash and tilt from its output and
 * the flap phase, and gives the wings the same transform; render then draws the layers in order.
 * Construction chooses the skin and attaches the collision circle, while netPostReplicate rebuilds
 * what depends on planet and progress. Attacks drop eggs. Cosmetic choices use local random draws;
 * skin, starting flap phase and egg speed use the active role's generator.
 */
#include "enemies/Didozid.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectDetail.h"
#include "effects/Feather.h"
#include "effects/Smoke.h"
#include "enemies/Egg.h"
#include "enemies/MotionController.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Didozid, Enemy);

namespace {

constexpr float DIDOZID_PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;

class CallDidozidConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallDidozidConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &Didozid::classRecord; }
  void execute() override { static_cast<Didozid*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallDidozidConstruct, WeaponsCall);

class CallDidozidSetSkin : public IntArgCall {
  QOV_DECLARE_CLASS(CallDidozidSetSkin)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &Didozid::classRecord; }
  int32_t lowest() override { return 0; }
  int32_t highest() override { return Didozid::SKIN_COUNT - 1; }
  void execute() override { static_cast<Didozid*>(target)->local_setSkin(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallDidozidSetSkin, IntArgCall);

class CallDidozidSetBanking : public IntArgCall {
  QOV_DECLARE_CLASS(CallDidozidSetBanking)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &Didozid::classRecord; }
  void execute() override { static_cast<Didozid*>(target)->bBanking = value != 0; }
};
QOV_IMPLEMENT_HASHED_CLASS(CallDidozidSetBanking, IntArgCall);

// Loot rows of a didozid; chances of the first two grow with the campaign progress p as
// 1 / (base - perProgress * p).
struct DidozidLoot {
  int slot;
  float base;
  float perProgress;
  float chance;
  int32_t count;
};
constexpr DidozidLoot DIDOZID_LOOT[] = {
    {0, 45.0f, 15.0f, 0.0f, 1},          // power-up
    {1, 50.0f, 20.0f, 0.0f, 1},          // gift
    {2, 0.0f, 0.0f, 0.014285714f, 1},    // food of type 1
    {9, 0.0f, 0.0f, 0.05f, 1},           // food of types 2 to 5
    {10, 0.0f, 0.0f, 0.8f, 1},           // food of type 0
};

double engineTime() { return qov && qov->timeKeeper ? qov->timeKeeper->getTime() : 0.0; }

}  // namespace

Didozid::Didozid() {
  blinkDuration = 0.05f + 0.2f * localRandom();
  flapPhase = localRandom();
  // About one in twenty gets a blink of 1.5 s in place of 0.05 to 0.25 s. As the countdown
  // restarts at 2 s or less, its eyes are shut most of the time.
  if (localRandom() < 0.05f) blinkDuration = 1.5f;
  wingFrames = static_cast<Texture*>(qov->resourceManager->find("didozidWings"));
  wings.bEventsOff = true;
  eyelids.bEventsOff = true;
  eyelids.Renderable::setSkin(static_cast<Skin*>(qov->resourceManager->find("didozidBlink:0")));
}

Didozid::~Didozid() = default;

void Didozid::construct() { CallDidozidConstruct(this).call(); }
void Didozid::setSkin(int32_t value) { CallDidozidSetSkin(this, value).call(); }
void Didozid::setBanking(bool value) { CallDidozidSetBanking(this, value).call(); }

// A planet outside the table is logged and then clamped: -1 uses the first row, one past the end
// uses the last.
int32_t Didozid::skinForPlanet(int planet) {
  if (planet < 0 || planet >= PLANET_SKIN_ROWS)
    qovLog("Didozid::skinForPlanet", "WARNING: planet %d outside the skin table.", planet);
  return PLANET_SKINS[std::clamp(planet, 0, PLANET_SKIN_ROWS - 1)];
}

int32_t Didozid::skinForPlanet() {
  GameController* gc = GameController::current();
  return skinForPlanet(gc ? gc->planet : 0);
}

// Plays the frames forward in the first half of the phase and backward in the second. With 9
// frames, phase 0.25 gives frame 4, 0.5 gives 8 and 0.75 gives 4 again. The phase must lie in 0 to
// 1 and frames must be at least 1.
int32_t Didozid::wingFrame(float phase, int32_t frames) {
  float tri = phase < 0.5f ? phase : 1.0f - phase;
  return static_cast<int32_t>(2.0f * tri * static_cast<float>(frames - 1));
}

void Didozid::local_construct() {
  Enemy::local_construct();
  setHealth(planetScaled(100, 100));
  NetRole* role = QovNetwork::getActiveRole();
  // One bird in 200 is rare. Its loot slot 4 is not among the rows of setDidozidLoot, so that
  // later call leaves it in place.
  if (role->netRandom.getI(200) == 0) {
    setLoot(4, 1.0f, 3);
    setSkin(RARE_SKIN);
  } else {
    setSkin(skinForPlanet());
  }
  auto* circle = new CollisionCircle();
  role->registerObject(circle, 0);
  // The radius takes size as it is now; changing size afterwards alters the drawing but not this
  // circle.
  circle->attach(this, 0.0f, -8.0f, 0.0f, 16.0f * size);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  circles.rpc_addChild(circle);
  // Replaces the constructor's local draw with one from the role's generator. It comes after the
  // rarity draw, and swapping the two would change both results.
  flapPhase = role->netRandom.getF(1.0f);
}

void Didozid::local_setSkin(int32_t value) {
  // The rare skin is sticky: once set, a later call cannot replace it, though the visual is still
  // refreshed.
  if (skin != RARE_SKIN) skin = value;
  updateSkinEnum();
}

void Didozid::updateSkinEnum() {
  if (skin < 0 || skin >= SKIN_COUNT) QOV_ERROR("Unknown skin.");
  // The qualified name is needed because Didozid::setSkin takes a number and sends a replicated
  // call.
  Renderable::setSkin(static_cast<Skin*>(qov->resourceManager->find(stringFormat("didozidBody:%d", skin))));
  updateVisual();
}

void Didozid::setDidozidLoot() {
  float p = campaignProgress();
  for (const DidozidLoot& row : DIDOZID_LOOT)
    setLoot(row.slot, row.base > 0.0f ? 1.0f / (row.base - row.perProgress * p) : row.chance, row.count);
}

// Values that follow from the planet, the progress or the skin number are worked out here, after
// the base step, so netReplicate below need not carry them.
void Didozid::netPostReplicate() {
  Enemy::netPostReplicate();
  shotIntervalMin = 3.0;
  shotIntervalMax = 30.0;
  points = planetScaled(1000, 100);
  setDidozidLoot();
  updateSkinEnum();
}

void Didozid::tick(double time, double dt) {
  // Must run before animate, which reads the controller's output. The bounce advances after
  // animate, so its new value shows on the next tick.
  if (motionController) motionController->tick(time, dt);
  animate(dt);
  blinkTimer -= dt;
  if (blinkTimer <= 0.0) blinkTimer = 0.2 + 1.8 * localRandom();
  bounce.tick(time, dt);
  Enemy::tick(time, dt);
}

void Didozid::animate(double dt) {
  flapPhase = std::fmod(flapPhase + flapRate * static_cast<float>(dt), 1.0f);
  // Brings a negative remainder back into the 0 to 1 range that wingFrame expects.
  if (flapPhase < 0.0f) flapPhase += 1.0f;
  float k = std::cos(TWO_PI * flapPhase);
  Vec3 out = motionController ? motionController->outputPosition : position;
  float heading = motionController ? motionController->outputRotation : 0.0f;
  Vec3 bodyPosition(out.x, out.y - 4.0f * k + bounce.value, out.z);
  // Width and height change inversely, so the area stays the same. At phase 0 the body is 4 units
  // low, 1.031 wide and 0.970 high for size 1; at phase 0.5 it is 4 units high and narrower than
  // normal.
  float s = 1.0f + 0.03125f * k;
  Vec3 bodyScale(size * s, size / s, 1.0f);
  // A banking bird only leans: heading 0 gives -0.5 radians, heading pi gives 0.5 and straight up
  // or down gives 0. Otherwise the body turns fully with its path and stands upright when flying
  // up.
  Vec3 bodyRotation(0.0f, 0.0f, bBanking ? -0.5f * std::cos(heading) : heading - DIDOZID_PI / 2.0f);
  setTransform(nullptr, &bodyPosition, &bodyRotation, &bodyScale);
  NetRole* role = QovNetwork::getActiveRole();
  // A server still needs the body's transform set above, but has no use for the wings.
  if (role && role->isServer) return;
  Skin* frame = nullptr;
  if (wingFrames && !wingFrames->frames.empty())
    frame = wingFrames->frames[wingFrame(flapPhase, static_cast<int32_t>(wingFrames->frames.size()))];
  wings.setTransform(frame, &bodyPosition, &bodyRotation, &bodyScale);
}

void Didozid::render() {
  wings.render();
  Enemy::render();
  // The eyes close at the end of each countdown: with a duration of 0.1 and a timer restarted at
  // 1.0 they stay open for 0.9 s, then shut for 0.1. The lowest effect detail leaves blinking out.
  if (EffectDetail::level() < 1 || !(blinkDuration > blinkTimer)) return;
  eyelids.setTransform(nullptr, &position, &rotation, &scale);
  eyelids.render();
}

void Didozid::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  if (killed) return;
  // Jumps the body up by 8 units and lets it settle back to 0; animate adds the value to the
  // height.
  bounce.set(8.0f);
  bounce.moveTo(0.0f);
  double now = engineTime();
  // Limits the cry to one per half second: after a cry at 10.0 a hit at 10.3 is silent and one at
  // 10.6 is heard.
  if (now - lastPluckTime <= 0.5) return;
  playSoundNamedAt(stringFormat("chickPluck%d", 1 + crtRand() % 6).c_str(), x, y, z, 0.0f, 0.2f);
  lastPluckTime = now;
}

void Didozid::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  showDeath(position, 4);
}

void Didozid::showDeath(const Vec3& at, int smokeCount) {
  // With no client layer there is neither smoke, feather nor sound.
  QovBase* layer = clientLayer(&GameController::layerEffects);
  if (!layer) return;
  layer->appendChild(
      new Smoke(smokeCount, at.x, at.y, at.z, 10.0f, 50.0f, 0.0f, TWO_PI, 1.0, 2.0, 1.0f, 2.0f, 0xFFFFFFFF));
  if (EffectDetail::level() >= 1) {
    float speed = 25.0f + 25.0f * localRandom();
    float angle = TWO_PI * localRandom();
    layer->appendChild(new Feather(at.x, at.y, at.z, angle, speed));
  }
  playSoundNamedAt(stringFormat("chickDie%d", 1 + crtRand() % 6).c_str(), at.x, at.y, at.z, 0.0f, 0.2f);
}

void Didozid::local_attack(float x, float y, float z, int32_t) { layEgg(x, y, z, 10.0f); }

void Didozid::layEgg(float x, float y, float z, float drop) {
  NetRole* role = QovNetwork::getActiveRole();
  auto* egg = new Egg();
  role->registerObject(egg, 0);
  // The extra range grows with progress: 50 to 100 at progress 0, up to 300 at progress 1. The
  // draw comes from the role's generator, unlike the cosmetic ones.
  float speed = 50.0f + role->netRandom.getF(50.0f + 200.0f * campaignProgress());
  egg->construct(x, y - drop, z, -DIDOZID_PI / 2.0f, speed, true, false);
  egg->rpc_netPostReplicate();
  egg->rpc_netPostSpawn();
  // The egg joins its layer last, when it is registered, constructed and announced. If the layer
  // is missing, it is not added.
  if (GameController* gc = GameController::current(); gc && gc->layerEnemyShots) gc->layerEnemyShots->rpc_addChild(egg);
  playSoundNamedAt("eggDrop", x, y, z, -0.25f, 0.25f);
}

void Didozid::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // Only the number is sent; updateSkinEnum turns it into a skin in netPostReplicate, and it
  // indexes by name, so the range is checked on the way in.
  doIntInRange(packet, skin, 0, SKIN_COUNT - 1, "didozid skin out of range");
  packet.doBool(bBanking);
}
