#pragma once
// The smoke-and-fire trail of the super missile: 20 soft particles born across a narrow band at
// the missile's tail that fly along `heading` and fade within a quarter of a second. The missile
// embeds it, writes origin, heading and speed each tick, ticks and renders it.
#include <cstdint>
#include <memory>

#include "effects/ExhaustParticle.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class Exhaust : public QovBase {
public:
  static constexpr int COUNT = 20;

  Exhaust();
  ~Exhaust() override;

  // Every particle reborn at the origin with a random age, so the trail is full at once.
  void restart();

  void tick(double time, double dt) override;
  // Every particle, in order.
  void render() override;

  Vec3 origin;
  float heading = 0.0f;
  float width = 8.0f;
  float speed = 100.0f;
  std::unique_ptr<ExhaustParticle[]> particles;
  int32_t particleCount = COUNT;

private:
  void emitParticle(ExhaustParticle& particle);
};
