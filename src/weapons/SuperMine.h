#pragma once
// The mine bomb laid instead of a missile when the mine unlockable is active: detonates where
// it lies after a one-second fuse with the screen-wide blast.
#include "game/GameObject.h"

class SuperMine : public GameObject {
  QOV_DECLARE_CLASS(SuperMine)
public:
  SuperMine();
  ~SuperMine() override;

  // Serving side: the fuse burns; at 0 the detonate call goes and the mine is removed.
  void tick(double time, double dt) override;

  // Replicated (flags 3; wire: owner, doVector2 point).
  void construct(QovBase* owner, float x, float y, float z);
  void local_construct(QovBase* owner, float x, float y, float z);
  // Replicated (flags 3; no arguments).
  void detonate();
  void local_detonate();

  // The screen-wide blast of both ordnance kinds, on every peer: every target takes 10,000,
  // every enemy shot goes; clients see a shock ring of `ringColour` (Detail >= 1), the
  // missile's explosion when bExplosion, a screen shake, and hear "explosionMissile".
  static void blast(GameObject* source, uint32_t ringColour, bool bExplosion);

  static constexpr int32_t BLAST_DAMAGE = 10000;

  double fuse = 1.0;
};
