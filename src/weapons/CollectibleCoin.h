#pragma once
// A coin worth 100, 1,000 or 10,000 points (types 0..2) that bursts out of a destroyed enemy,
// falls and bounces.
#include "weapons/Collectible.h"

class CollectibleCoin : public Collectible {
  QOV_DECLARE_CLASS(CollectibleCoin)
public:
  struct TypeInfo {
    int32_t points;
    uint32_t color;
    float scale;  // 0: the renderable's own scale
  };
  static const TypeInfo TYPES[3];

  CollectibleCoin();
  ~CollectibleCoin() override;

  void tick(double time, double dt) override;
  // Collectible's members, then `type` (doInt) and `velocity` (doVector2).
  void netReplicate(Packet& packet) override;
  // Points, colour and scale of the type; fatal "Unknown type." outside 0..2.
  void netPostReplicate() override;
  void local_onCollect(CollisionCircle* circle) override;

  // Replicated (flags 3; wire: doInt type, doVector2 point): local_spawn.
  void spawn(int32_t type, float x, float y, float z);
  void local_spawn(int32_t type, float x, float y, float z);
  // Replicated (flags 3; wire: doVector2 position, doVector2 velocity).
  void setMotion(const Vec3& position, const Vec3& velocity);
  void local_setMotion(const Vec3& position, const Vec3& velocity);

  Vec3 acceleration{0.0f, -256.0f, 0.0f};
  int32_t type = 3;
  Texture* frames = nullptr;
  float animTime = 0.0f;
  Vec3 velocity;
};
