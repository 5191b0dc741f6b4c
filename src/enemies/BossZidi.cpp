/*
 * Flies a boss whose look follows its damage: it shrinks, changes colour and may spin faster as
 * health falls. Each tick moves it along its path, lets the authority add a new one when none is
 * left, and animates it on display peers. Hits restart a wobble that the animation then lets fade.
 */
#include "enemies/BossZidi.h"

#include <algorithm>
#include <cmath>

#include "effects/EggSplat.h"
#include "effects/ShockRing.h"
#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BossZidi, Enemy);

namespace {

class CallBossZidiConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallBossZidiConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &BossZidi::classRecord; }
  void execute() override { static_cast<BossZidi*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBossZidiConstruct, WeaponsCall);

}  // namespace

BossZidi::BossZidi() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("zidiWhite:0")));
  points = 1000000;
  zidi.bEventsOff = true;
  zidi.setSkin(static_cast<Skin*>(qov->resourceManager->find("zidiZidi:0")));
}

BossZidi::~BossZidi() = default;

void BossZidi::construct() { CallBossZidiConstruct(this).call(); }

void BossZidi::local_construct() {
  Enemy::local_construct();
  setHealth(maxHealth);
  float hh = BossKit::halfHeight();
  float h = BossKit::viewHeight();
  BossKit::addPath(this, 0.2f, true,
                   {{Vec3(0.0f, std::floor(3.0f * h / 2.0f), 0.0f), Vec3()},
                    {Vec3(0.0f, hh, 0.0f), Vec3(0.0f, -10.0f, 0.0f)},
                    {Vec3(0.0f, -hh, 0.0f), Vec3(0.0f, -300.0f, 0.0f)}});
  BossKit::addCircle(this, Vec3(15.0f, 0.0f, 0.0f), 120.0f);
}

float BossZidi::damageFraction() const {
  // The test avoids a division by zero; without a maximum the boss counts as undamaged.
  return maxHealth > 0 ? static_cast<float>(maxHealth - health) / static_cast<float>(maxHealth) : 0.0f;
}

uint32_t BossZidi::zidiColour(float d) {
  // No damage gives white, half gives green 128 and full damage gives magenta. The clamp covers
  // health below zero, where a negative green would wrap as unsigned.
  auto green = static_cast<uint32_t>(std::lround(255.0f * (1.0f - std::clamp(d, 0.0f, 1.0f))));
  return 0xFFFF00FFu | (green << 8);
}

void BossZidi::tick(double time, double dt) {
  if (!motionController) return Enemy::tick(time, dt);  // received without one, or it was deleted
  motionController->tick(time, dt);
  BossKit::follow(this, &zidi);
  {
    ServerScope scope;
    if (!scope.isClient && !motionController->hasMovers()) wander();
  }
  if (BossKit::isDisplayPeer()) animate(time, dt);
  Enemy::tick(time, dt);
}

void BossZidi::wander() {
  float r1 = localRandom();
  float r2 = localRandom();
  Vec3 target(700.0f * r1 - 350.0f, 500.0f * r2 - 250.0f, 0.0f);
  Vec3 from = motionController->outputPosition;
  BossKit::addPath(this, 0.5f, true,
                   {{from, BossKit::direction(motionController->outputRotation) * 300.0f},
                    {target, BossKit::towards(from, target) * 300.0f}});
}

void BossZidi::animate(double time, double dt) {
  // Falls by 1 per second, so the wobble of a hit lasts one second.
  wobble = std::max(0.0f, wobble - static_cast<float>(dt));
  float d = damageFraction();
  float q = std::cos(16.0f * static_cast<float>(time));
  float a = 1.0f + 0.15f * wobble * q;
  float b = 1.0f + 0.07f * wobble * q;
  float k = 2.0f - d;
  // Width is multiplied by a and height divided by it, which keeps the area steady during the
  // wobble. k falls from 2 at full health to 1 at none.
  scale = Vec3(a * k, k / a, k);
  zidi.scale = Vec3(b, 1.0f / b, 1.0f);
  zidi.color = zidiColour(d);
  zidi.updateVisual();
  float limit = BossKit::TWO_PI * d;
  // The limit is 0 while undamaged, so there is no spin at first; at half damage it reaches about
  // 3.14 radians per second either way.
  spin = std::clamp(spin - 0.05f * std::cos(motionController->outputRotation), -limit, limit);
  rotation.z += spin * static_cast<float>(dt);
  updateVisual();
}

void BossZidi::render() {
  // Drawn first, so the boss's own skin lies over it.
  zidi.render();
  Enemy::render();
}

void BossZidi::local_onHit(float x, float y, float z, bool killed) {
  Enemy::local_onHit(x, y, z, killed);
  if (!BossKit::isDisplayPeer()) return;
  wobble = 1.0f;
  // Sounds are at least half a second apart and a killing hit plays none, but the wobble above
  // restarts either way.
  if (killed || BossKit::engineTime() <= lastBubbleTime + 0.5) return;
  playSoundNamedAt("zidiBubble", x, y, z, -0.25f, 0.5f);
  lastBubbleTime = BossKit::engineTime();
}

void BossZidi::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  QovBase* layer = BossKit::displayEffects();
  // The layer is null on the serving side, so the effects, sound and shake below happen only on
  // display peers.
  if (!layer) return;
  layer->appendChild(new ShockRing(position.x, position.y, position.z, 0xFFFFFFFF, 800.0f, 0.75, 0.5));
  layer->appendChild(new EggSplat(position.x, position.y, position.z, 2.0f));
  playSoundNamedAt("explosionBoss", position.x, position.y, position.z, 0.0f, 0.0f);
  BossKit::shake(0.12f, 2.5f);
}
