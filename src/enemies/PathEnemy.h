#pragma once
// An enemy whose position and rotation come from its own MotionController every frame and
// which leads followers: enemies that are its children (the first is the front follower) and
// whose controllers move relative to it. When the leader finishes after more than three of its
// followers were shot down front first, every player gets the "Pecking order" bonus.
#include <cstdint>

#include "enemies/Enemy.h"

class PathEnemy : public Enemy {
  QOV_DECLARE_CLASS(PathEnemy)
public:
  static constexpr int32_t BONUS_PECKING_ORDER = 0;
  static constexpr int32_t ORDER_BONUS_MIN_KILLS = 4;

  PathEnemy();

  // Every peer: follow the controller; authority: finish when empty or done; then Enemy's tick.
  void tick(double time, double dt) override;
  // Stores the flag, then makes every live, shown follower inactive alike.
  void local_setInactive(bool b) override;

  virtual bool isEmpty();
  // Authority: counts a follower's death and whether it was the front follower.
  virtual void onFollowerKilled(Enemy* follower);
  // Appends the follower and moves its controller into this leader's frame.
  virtual void addFollower(Enemy* follower);

  // Replicated calls (flags 3).
  void construct();
  void attachFollower(Enemy* follower);

  // Enemy's set-up, then the controller's blend = 1.
  void local_construct();

  bool bRemoveWhenEmpty = true;
  bool bGiveOrderBonus = true;
  int32_t followersKilled = 0;
  bool bKilledInOrder = true;

protected:
  // Copies the controller's output into the transform (rotation unless mode 4).
  void followController(double time, double dt);
  // Authority: bonus check and dead mark once the leader is finished.
  void finishWhenDone();
};
