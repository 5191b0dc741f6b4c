#pragma once
// The ship's ordnance launcher: on the serving side, one launch per press of the owner's
// missile button while the player has missiles left and the ship flies (heat ignored).
#include "game/GameObject.h"

class Launcher : public GameObject {
  QOV_DECLARE_CLASS(Launcher)
public:
  Launcher();
  ~Launcher() override;

  void tick(double time, double dt) override;
  // What a launch creates (nothing here).
  virtual void local_launch(float x, float y, float z);

  // Replicated (flags 3; wire: owner): GameObject::setOwner.
  void setOwner(QovBase* owner);
  // Replicated (flags 3; wire: doVector2 point): local_launch.
  void launch(float x, float y, float z);
};
