#pragma once
// Food of nine types: falls, bounces and spins; gives points and food towards missiles (every
// 50 food make one missile). Type 8 also earns the "Super size me!" notice.
#include "weapons/Collectible.h"

class CollectibleFood : public Collectible {
  QOV_DECLARE_CLASS(CollectibleFood)
public:
  struct TypeInfo {
    int32_t foodValue;
    int32_t points;
  };
  static const TypeInfo TYPES[9];

  CollectibleFood();
  ~CollectibleFood() override;

  void tick(double time, double dt) override;
  // Collectible's members, then `type` (doInt) and `velocity` (doVector2).
  void netReplicate(Packet& packet) override;
  // Food value, points and sprite of the type; fatal "Unknown type." outside 0..8.
  void netPostReplicate() override;
  void local_onCollect(CollisionCircle* circle) override;

  void spawn(int32_t type, float x, float y, float z);
  void local_spawn(int32_t type, float x, float y, float z);
  void setMotion(const Vec3& position, const Vec3& velocity);
  void local_setMotion(const Vec3& position, const Vec3& velocity);

  Vec3 acceleration{0.0f, -256.0f, 0.0f};
  int32_t foodValue = 0;
  int32_t type = 9;
  Vec3 velocity;
  float spinRate = 0.0f;
  float angle = 0.0f;
};
