#pragma once
// The weapon power-up: sinks; collecting it keeps the weapon type and raises the firepower by
// one. One reserved for a player glows in that player's colour.
#include "graphics/Renderable.h"
#include "weapons/Collectible.h"

class CollectiblePowerup : public Collectible {
  QOV_DECLARE_CLASS(CollectiblePowerup)
public:
  CollectiblePowerup();
  ~CollectiblePowerup() override;

  void tick(double time, double dt) override;
  // The glow (with a recipient), then the atom.
  void render() override;
  // Collectible's members, then `velocity` (doVector2).
  void netReplicate(Packet& packet) override;
  void local_onCollect(CollisionCircle* circle) override;

  // Replicated (flags 3; wire: doVector2 point): local_spawn.
  void spawn(float x, float y, float z);
  void local_spawn(float x, float y, float z);

  Texture* frames = nullptr;
  float animTime = 0.0f;
  Renderable glow;
  Vec3 velocity;
};
