/*
 * Stretches its own skin into the flame and slides pooled particles along paths fixed at their
 * birth, so a turning ship changes the direction of new particles but not of those in flight. The
 * thrust and colour calls set the sizes and skin that tick and render then use.
 */
#include "effects/ExhaustSpaceship.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"
#include "engine/ErrorManager.h"
#include "graphics/ParticleEasing.h"
#include "graphics/Skin.h"

namespace {
constexpr float EXHAUST_SPACESHIP_PI = std::numbers::pi_v<float>;
}

ExhaustSpaceship::ExhaustSpaceship() : particles(new ShipExhaustParticle[POOL]) {
  bSkipVisibility = 1;
  Skin* blur = EffectResources::skin("circleBlur:4");
  for (int i = 0; i < particleCount; i++) {
    ShipExhaustParticle& particle = particles[i];
    particle.bSkipVisibility = 1;
    particle.setSkin(blur);
    // Random ages spread the first births over time. The age is set first because emitParticle
    // keeps its fraction.
    particle.age = particleRandom();
    emitParticle(particle);
    // The call above filled in the rate, but its path came from a ship not yet placed, so the
    // particle stays hidden until tick emits it again.
    particle.bAlive = false;
  }
  colorizeExhaust(0);
  // Needs the skin that colorizeExhaust has just set, since the length is turned into a scale by
  // the skin's height.
  flameStretch = thrustPower / pSkin->height;
}

ExhaustSpaceship::~ExhaustSpaceship() = default;

void ExhaustSpaceship::colorizeExhaust(int colorIndex) {
  QOV_ASSERT(colorIndex<4);
  setSkin(EffectResources::frame(EffectResources::texture("exhaustSpaceship"), colorIndex));
}

void ExhaustSpaceship::setThrust(float power, float scale) {
  thrustPower = power;
  thrustScale = scale;
  // Power 16 at scale 1.5 gives a flame of 24; at scale 0.5 the length stays 16 and only the width
  // shrinks.
  if (scale > 1.0f) thrustPower = power * scale;
  flameStretch = thrustPower / pSkin->height;
  flameScale = scale;
  travelDistance = scale * TRAVEL;
}

void ExhaustSpaceship::clearParticles() {
  for (int i = 0; i < particleCount; i++) particles[i].bAlive = false;
}

void ExhaustSpaceship::emitParticle(ShipExhaustParticle& particle) {
  float u = 2 * particleRandom() - 1;
  float lateral = thrustPower * 0.5f * u;
  // Keeps the overshoot, so an age of 1.03 restarts at 0.03 and the stream stays even at any frame
  // rate.
  particle.age = std::fmod(particle.age, 1.0f);
  particle.ageRate = AGE_RATE;
  particle.setScale(0.5f + 0.5f * std::cos(u * EXHAUST_SPACESHIP_PI / 2));
  float a = rotation.z + EXHAUST_SPACESHIP_PI, b = a + EXHAUST_SPACESHIP_PI / 2;
  particle.start = position + Vec3(std::cos(b), std::sin(b), 0.0f) * lateral;
  particle.end = particle.start + Vec3(std::cos(a), std::sin(a), 0.0f) * travelDistance;
  particle.bAlive = true;
  // Opacity falls from 160 in the middle to 32 at the edges.
  particle.startAlpha = static_cast<uint8_t>(160.0f - 128.0f * std::fabs(u));
}

void ExhaustSpaceship::tick(double time, double dt) {
  // The flicker is 12.5 % of the width at scale 1 and stops growing at 25 %, from scale 2 on.
  float m = std::min(0.125f * thrustScale, 0.25f);
  float w = static_cast<float>(std::sin(64 * time)) * m;
  scale = Vec3((1 + w) * flameScale, flameStretch / (1 + 0.25f * w), 1.0f);
  updateVisual();
  if (!EffectDetail::isHigh()) return;
  for (int i = 0; i < particleCount; i++) {
    ShipExhaustParticle& particle = particles[i];
    particle.age += particle.ageRate * static_cast<float>(dt);
    // Rebirth comes before the position and alpha are worked out, so both see an age below 1 and
    // alpha cannot turn negative.
    if (particle.age >= 1.0f) emitParticle(particle);
    particle.position = particle.start + (particle.end - particle.start) * easeOutQuad(0.0f, 1.0f, particle.age);
    particle.updateVisual();
    particle.color.setA(static_cast<uint32_t>(particle.startAlpha * (1.0f - particle.age)));
  }
}

void ExhaustSpaceship::render() {
  Renderable::render();
  for (int i = 0; i < particleCount; i++)
    if (particles[i].bAlive) particles[i].render();
}
