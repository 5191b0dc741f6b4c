#pragma once
// The engine flame of a player ship: a flickering, stretched flame in the player's colour and,
// at High detail, a pool of soft particles streaming away from the nozzle opposite to the
// exhaust's rotation. Its owner embeds it, places it at the nozzle, sets the thrust, ticks and
// renders it.
#include <cstdint>
#include <memory>

#include "effects/ShipExhaustParticle.h"
#include "graphics/Renderable.h"

class ExhaustSpaceship : public Renderable {
public:
  static constexpr int POOL = 10;
  static constexpr float AGE_RATE = 1.3f;
  static constexpr float TRAVEL = 60.0f;

  ExhaustSpaceship();
  ~ExhaustSpaceship() override;

  // Frame colorIndex (the player id, below 4) of "exhaustSpaceship".
  void colorizeExhaust(int colorIndex);
  // power: flame length; a scale above 1 lengthens the flame too, any scale widens it and the
  // particles' travel.
  void setThrust(float power, float scale);
  // No particle shows until its next rebirth.
  void clearParticles();

  void tick(double time, double dt) override;
  // The flame, then the live particles over it.
  void render() override;

  std::unique_ptr<ShipExhaustParticle[]> particles;
  int32_t particleCount = POOL;
  float flameScale = 1.0f;
  float flameStretch = 1.0f;
  float thrustPower = 16.0f;
  float travelDistance = TRAVEL;
  float thrustScale = 1.0f;

private:
  void emitParticle(ShipExhaustParticle& particle);
};
