#pragma once
// A gift box of one weapon type (0..6): sinks; collecting it switches the ship to that weapon
// at the same firepower, or one level up when it is the weapon already carried.
#include "graphics/Renderable.h"
#include "weapons/Collectible.h"

class CollectibleGift : public Collectible {
  QOV_DECLARE_CLASS(CollectibleGift)
public:
  static const uint32_t BOX_COLORS[7];
  static const uint32_t BOW_COLORS[7];

  CollectibleGift();
  ~CollectibleGift() override;

  void tick(double time, double dt) override;
  // The box, then the bow.
  void render() override;
  void netReplicate(Packet& packet) override;
  // Box and bow colours of the type; fatal "Unknown type." outside 0..6.
  void netPostReplicate() override;
  void local_onCollect(CollisionCircle* circle) override;

  // Replicated (flags 3; wire: doInt type, doVector2 point): local_spawn.
  void spawn(int32_t type, float x, float y, float z);
  void local_spawn(int32_t type, float x, float y, float z);

  Texture* boxFrames = nullptr;
  Texture* bowFrames = nullptr;
  Renderable bow;
  float animTime = 0.0f;
  int32_t type = 7;
  Vec3 velocity;
};
