#pragma once
// The enemies' basic projectile: flies in a straight line, hurts the first active player ship
// it touches, and breaks with a splat on the clients when it reaches the ground.
//
// Replicated form (netReplicate): GameObject's, then velocity x and y (16-bit floats).
#include "weapons/Bullet.h"

class Egg : public Bullet {
  QOV_DECLARE_CLASS(Egg)
public:
  static constexpr float FLOOR_DEPTH = 250.0f;

  // A local draw for floorY; the sprite "egg:0".
  Egg();
  ~Egg() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated: set-up on every peer (flags 3).
  void construct(float x, float y, float z, float heading, float speed, bool flag1, bool flag2);
  // Replicated: the splat, on the clients only (flags 2).
  void breakUp();

  void local_construct(float x, float y, float z, float heading, float speed, bool flag1, bool flag2);
  void local_breakUp();

  // The sprite frame of "egg" for the two set-up flags.
  static int frameFor(bool flag1, bool flag2) { return (flag1 ? 0 : 1) + (flag2 ? 2 : 0); }

  Vec3 velocity;
  float floorY = 0.0f;

private:
  // Authority: removal off screen or below the floor, and the hit on a ship.
  void serverTick();
};
