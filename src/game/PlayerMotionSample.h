#pragma once
// One sent motion value of a player with its send time (engine time), kept by the player's
// record for the lag estimate.
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class PlayerMotionSample : public QovBase {
  QOV_DECLARE_CLASS(PlayerMotionSample)
public:
  PlayerMotionSample(double time = 0.0, const Vec3& motion = Vec3()) : time(time), motion(motion) {}

  double time;
  Vec3 motion;
};
