#pragma once
// The second phase of the zidi boss: the egg white with the zidi inside falls out of the burst
// shell through the whole screen, then wanders on random smooth curves. As it takes damage the
// white shrinks from twice its size, the zidi turns from white to magenta and the white spins
// faster; hits make both wobble. Its death splatters egg over the screen.
#include <cstdint>

#include "enemies/Enemy.h"
#include "graphics/Renderable.h"

class BossZidi : public Enemy {
  QOV_DECLARE_CLASS(BossZidi)
public:
  BossZidi();
  ~BossZidi() override;

  void tick(double time, double dt) override;
  // The zidi first, then the white over it.
  void render() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct();
  void local_construct();

  // (maxHealth - health) / maxHealth.
  float damageFraction() const;
  // The zidi's colour at a damage fraction: white to magenta.
  static uint32_t zidiColour(float d);

  int32_t maxHealth = 200000;
  double lastBubbleTime = 0.0;
  float spin = 0.0f;
  float wobble = 0.0f;
  Renderable zidi;

private:
  void wander();
  void animate(double time, double dt);
};
