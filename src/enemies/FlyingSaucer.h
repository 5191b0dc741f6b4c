#pragma once
// A small shootable saucer in four size classes: flies along its movers, spins its animated
// disc, hums once when it first comes into view and drops zigzag shots straight down in bursts
// that grow longer on later planets. It keeps its rotation.
//
// Replicated form (netReplicate): Enemy's, then kind (varint).
#include <cstdint>

#include "enemies/Enemy.h"

class Texture;

class FlyingSaucer : public Enemy {
  QOV_DECLARE_CLASS(FlyingSaucer)
public:
  static constexpr int32_t KIND_COUNT = 4;
  struct KindRow {
    float scale;
    int32_t baseHealth;
    int32_t points;
  };
  static constexpr KindRow KINDS[KIND_COUNT] = {{0.5f, 100, 3000}, {0.75f, 200, 4000}, {1.0f, 300, 5000},
                                                 {1.5f, 400, 6000}};
  static constexpr int32_t HEALTH_PER_PLANET = 100;
  static constexpr float BASE_RADIUS = 18.0f;

  // Shot timing, loot, the frames "flyingSaucer" and a local animation phase.
  FlyingSaucer();
  ~FlyingSaucer() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Burst length by planet and points by kind.
  void netPostReplicate() override;
  void local_onDeath(QovBase* killer) override;
  // A zigzag shot straight down from the point, and its zap.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3).
  void construct(int32_t newKind);
  void local_construct(int32_t newKind);

  // Shots per burst on a planet index: 1 below 5, 2 for 5 to 9, 3 from 10.
  static int32_t burstForPlanet(int planet);
  // The kind's table row (a kind outside the table is clamped with a WARNING line).
  static const KindRow& row(int32_t kind);

  float zapSpeed = 256.0f;
  bool bEngineSoundPending = true;
  int32_t kind = 0;
  Texture* frames = nullptr;
  float animPhase = 0.0f;

private:
  void animate(double dt);
};
