#pragma once
// A didozid that flies in a group behind a group leader and, whenever its moves run out, sets
// off on a new curve towards a random player's ship (or a random point of the screen when that
// player is out of the game or has no ship).
#include "enemies/Didozid.h"

class DidozidGroupMember : public Didozid {
  QOV_DECLARE_CLASS(DidozidGroupMember)
public:
  static constexpr float CHASE_SPEED = 100.0f;

  DidozidGroupMember();
  ~DidozidGroupMember() override;

  // Didozid's tick; authority: a new chase curve when the controller has no mover left.
  void tick(double time, double dt) override;

  // The point the next curve heads for (authority).
  Vec3 pickTarget();

private:
  void startChase();
};
