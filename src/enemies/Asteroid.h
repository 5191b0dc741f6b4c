#pragma once
// A shootable rock in three sizes and two materials (rock, lava) that flies in a straight line
// at constant velocity, turns through its animation frames, ignores its MotionController and is
// removed once it has left the screen. Destroyed, it leaves smoke or fire, a crunch and loot.
//
// Replicated form (netReplicate): Enemy's, then velocity (2D), animRate (16-bit float),
// material and size (varints).
#include <cstdint>

#include "enemies/Enemy.h"

class Texture;

class Asteroid : public Enemy {
  QOV_DECLARE_CLASS(Asteroid)
public:
  static constexpr int32_t MATERIAL_ROCK = 0;
  static constexpr int32_t MATERIAL_LAVA = 1;
  static constexpr int32_t SIZE_COUNT = 3;
  struct SizeRow {
    float scale;
    int32_t healthBase;
    int32_t healthPerPlanet;
    int32_t pointsBase;
    float soundPitch;  // lowest frequency offset of the crunch; the highest is 0.1 above
  };
  static constexpr SizeRow SIZES[SIZE_COUNT] = {
      {0.6f, 100, 25, 100, 0.5f}, {1.0f, 200, 50, 200, 0.25f}, {1.5f, 300, 75, 400, 0.0f}};
  static constexpr int32_t POINTS_PER_PLANET = 50;
  static constexpr float BASE_RADIUS = 24.0f;

  // A local animation phase.
  Asteroid();
  ~Asteroid() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // The frames of the material, points and loot.
  void netPostReplicate() override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct(int32_t newMaterial, float x, float y, float z, float speed, float newHeading, int32_t newSize);
  void local_construct(int32_t newMaterial, float x, float y, float z, float speed, float newHeading,
                       int32_t newSize);

  // The size's table row (a size outside the table is clamped with a WARNING line).
  static const SizeRow& row(int32_t size);
  // Whether a point moving with velocity v has left the half-display box widened by `margin`
  // on a side and is not coming back.
  static bool hasLeft(const Vec3& p, const Vec3& v, float margin);
  // Authority: marks the rock dead once it is off view and has left the box.
  void removeWhenGone(float margin);
  // Display peers: one of "rock1".."rock4" at the point, frequency factor 1 + lo to 1 + hi.
  static void crunch(const Vec3& at, float lo, float hi);

  int32_t material = 0;
  int32_t size = 0;
  Vec3 velocity;
  float animPhase = 0.0f;
  float animRate = 0.0f;
  Texture* frames = nullptr;
};
