/*
 * Moves a shootable box in a straight line with a second sprite kept on it. construct packs the
 * start values into a call object, whose execute runs local_construct to set health, circle,
 * velocity, position and scale. From then on tick adds the velocity, ends the box once it has left
 * the screen unless the scope is a client's, and turns box and ribbon unless the scope is a
 * server's.
 */
#include "effects/Present.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PlayCircle.h"
#include "effects/PropFrames.h"
#include "effects/Smoke.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/remapClamped.h"
#include "game/GameController.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Present, Enemy);

namespace {

class PresentConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(PresentConstruct)
public:
  explicit PresentConstruct(Present* present = nullptr, Vec3 at = {}, float speed = 0.0f, float heading = 0.0f,
                            float scale = 0.0f)
      : WeaponsCall(present), at(at), speed(speed), heading(heading), scale(scale) {}
  RuntimeClass* targetClass() override { return &Present::classRecord; }
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    // Only x and y travel, so a receiving side keeps the z its call object was made with.
    p.doVector2(at);
    p.doFloat(speed);
    p.doFloat(heading);
    p.doFloat(scale);
  }
  void execute() override { static_cast<Present*>(target)->local_construct(at.x, at.y, at.z, speed, heading, scale); }

  Vec3 at;
  float speed, heading, scale;
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(PresentConstruct, WeaponsCall);

Present::Present() {
  const float r = PropFrames::randomFraction();
  // The speed lies from 0.25 to just under 0.5 radians a second: r = 0.5 gives 0.375. The low bit
  // of a second draw picks the direction.
  spin = ((crtRand() & 1) ? 1.0f : -1.0f) * (0.25f + 0.25f * r);
  points = 1000;
  setLoot(0, 1.0f / 60.0f, 1);
  setLoot(1, 1.0f / 30.0f, 1);
  setSkin(EffectResources::skin("present:0"));
  ribbon.setSkin(EffectResources::skin("present:1"));
  // Starts the box tilted by anything from -pi/4 to just under pi/4.
  rotation.z = PropFrames::randomFraction() * std::numbers::pi_v<float> / 2 - std::numbers::pi_v<float> / 4;
  color = randomSaturatedColor();
  ribbon.color = randomSaturatedColor();
  updateVisual();
}

Present::~Present() = default;

void Present::construct(float x, float y, float z, float speed, float heading, float scale) {
  PresentConstruct(this, Vec3(x, y, z), speed, heading, scale).call();
}

void Present::local_construct(float x, float y, float z, float speed, float heading, float scale) {
  Enemy::local_construct();
  setHealth(100);
  // The radius is scaled by hand, so scale 0.5 gives 24, while the offset is passed as 10 at any
  // scale.
  PlayCircle::attachTo(this, 0.0f, 10.0f, 0.0f, 48.0f * scale);
  // The heading must be set before the velocity, which is built from headingDir.
  setHeading(heading);
  velocity = Vec3(speed * headingDir.x, speed * headingDir.y, 0.0f);
  position = Vec3(x, y, z);
  updateVisual();
  setScale(scale);
}

void Present::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  packet.doVector2(velocity);
}

void Present::netPostReplicate() {
  Enemy::netPostReplicate();
  // The count depends on the current scale.x, and the cast drops its fraction.
  setLoot(5, 1.0f, static_cast<int32_t>(remapClamped(1.0f, 5.0f, 0.25f, 1.0f, scale.x)));
}

bool Present::hasLeftField(float halfW, float halfH) const {
  // Each edge is judged with the speed on its own axis, so a box that starts outside and flies in
  // is kept: at halfW + 10 a velocity.x of -5 does not count as leaving, but 0 does.
  return (position.x > halfW && velocity.x >= 0.0f) || (position.x < -halfW && velocity.x <= 0.0f) ||
         (position.y > halfH && velocity.y >= 0.0f) || (position.y < -halfH && velocity.y <= 0.0f);
}

void Present::tick(double time, double dt) {
  const float step = static_cast<float>(dt);
  position = position + Vec3(velocity.x * step, velocity.y * step, velocity.z * step);
  updateVisual();
  {
    ServerScope scope;
    if (!scope.isClient && !isVisible() &&
        hasLeftField(static_cast<float>(gui::screenWidth()) / 2, static_cast<float>(gui::screenHeight()) / 2))
      bDead = 1;
  }
  {
    ClientScope scope;
    if (!scope.isServer) {
      rotation.z += spin * step;
      updateVisual();
      // The ribbon is a plain member and follows nothing by itself, so it gets the box's place,
      // turn and scale here, after the spin step.
      ribbon.setTransform(nullptr, &position, &rotation, &scale);
    }
  }
  Enemy::tick(time, dt);
}

void Present::render() {
  Enemy::render();
  ribbon.render();
}

void Present::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  QovBase* layer = clientLayer(&GameController::layerEffects);
  if (!layer) return;
  const float k = scale.x;
  const auto pi = std::numbers::pi_v<float>;
  // Distances and particle sizes grow with the box: k = 0.5 throws the smoke 5 to 50 units out.
  layer->appendChild(new Smoke(5, position.x, position.y, position.z, 10 * k, 100 * k, 0.0f, 2 * pi, 2.0, 3.0, 2 * k,
                               5 * k, color));
  playSoundNamedAt("sleighBells", position.x, position.y, position.z, 0.0f, 0.5f);
}
