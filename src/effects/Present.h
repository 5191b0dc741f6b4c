#pragma once
// A gift box drifting in a straight line and slowly spinning, with a ribbon sprite over it; it
// can be shot for points and loot and bursts into smoke with a jingle.
//
// Replicated form: Enemy's, then velocity (x, y as 16-bit floats).
#include "enemies/Enemy.h"
#include "graphics/Renderable.h"

class Present : public Enemy {
  QOV_DECLARE_CLASS(Present)
public:
  Present();
  ~Present() override;

  void tick(double time, double dt) override;
  void render() override;
  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct(float x, float y, float z, float speed, float heading, float scale);
  void local_construct(float x, float y, float z, float speed, float heading, float scale);

  // Off screen (by position, half-size w, h) and not heading back in.
  bool hasLeftField(float halfW, float halfH) const;

  float spin;
  Vec3 velocity;
  Renderable ribbon;
};
