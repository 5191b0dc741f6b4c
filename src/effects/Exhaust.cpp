/*
 * Recycles a fixed pool: a particle that reaches age 1 is born again in the same slot. Origin,
 * heading, speed and width are read at birth, so particles already in flight keep their course
 * when the missile turns.
 */
#include "effects/Exhaust.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"

namespace {
constexpr float EXHAUST_PI = std::numbers::pi_v<float>;
}

Exhaust::Exhaust() : particles(new ExhaustParticle[COUNT]) {
  Skin* skin = EffectResources::skin("exhaust:0");
  for (int i = 0; i < particleCount; i++) {
    particles[i].bSkipVisibility = 1;
    particles[i].setSkin(skin);
  }
  restart();
}

Exhaust::~Exhaust() = default;

void Exhaust::restart() {
  for (int i = 0; i < particleCount; i++) {
    emitParticle(particles[i]);
    // Must follow emitParticle, which sets the age to 0; otherwise all particles would start
    // together and come in pulses.
    particles[i].age = particleRandom();
  }
}

void Exhaust::emitParticle(ExhaustParticle& particle) {
  float u = 2 * particleRandom() - 1;
  float lateral = width * 0.5f * u;
  particle.age = 0.0f;
  // Particles at the edge live shorter and are smaller: u = 0 gives rate 4 (0.25 s) and scale 1, u
  // = 1 gives rate 8 (0.125 s) and scale 0.5.
  particle.ageRate = 4 + 4 * std::fabs(u);
  particle.scale.x = particle.scale.y = 0.5f + 0.5f * std::cos(u * EXHAUST_PI / 2);
  particle.velocity = Vec3(std::cos(heading), std::sin(heading), 0.0f) * speed;
  float across = heading + EXHAUST_PI / 2;
  particle.position = Vec3(origin.x + lateral * std::cos(across), origin.y + lateral * std::sin(across), 0.0f);
  particle.updateVisual();
}

void Exhaust::tick(double, double dt) {
  for (int i = 0; i < particleCount; i++) {
    ExhaustParticle& particle = particles[i];
    particle.position += particle.velocity * static_cast<float>(dt);
    particle.updateVisual();
    // Alpha is set before the age advances, while the age is at most 1. Past 1 the value would be
    // negative and not fit the unsigned cast.
    particle.color.setA(static_cast<uint32_t>(255.0f * (1.0f - particle.age)));
    particle.age += particle.ageRate * static_cast<float>(dt);
    if (particle.age >= 1.0f) emitParticle(particle);
  }
}

void Exhaust::render() {
  for (int i = 0; i < particleCount; i++) particles[i].render();
}
