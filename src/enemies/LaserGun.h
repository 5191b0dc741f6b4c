#pragma once
// A gun turret hanging from a boss on a bendable tentacle: the base point follows the boss,
// the tentacle leaves it along the base angle and bends towards the aim, and the head at its
// end keeps turning towards the aim point. The boss sets the aim and says when to fire; the
// kinds differ in their sprite and in what a shot creates. No health: shots cannot hurt it.
//
// Replicated form (netReplicate): Enemy's, tentacleKind (doBool), baseAngle (doFloat),
// aimTarget (doVector2), then bend and headAngle through their own serialisers.
#include "enemies/Enemy.h"
#include "engine/InterpolatedValue.h"
#include "graphics/Renderable.h"

class BentQuad;

class LaserGun : public Enemy {
  QOV_DECLARE_CLASS(LaserGun)
public:
  LaserGun();
  ~LaserGun() override;

  void tick(double time, double dt) override;
  // The tentacle, then the head over it.
  void render() override;
  void netReplicate(Packet& packet) override;
  // Enemy's, then the tentacle's bent skin.
  void netPostReplicate() override;
  // The kind's shot from the point along the angle; the plain turret fires nothing.
  virtual void local_fire(float x, float y, float z, float angle);

  // Replicated (flags 3). fire runs local_fire on every peer.
  void construct(float x, float y, float angle, bool bKind);
  void setAim(float x, float y, float rate);
  void fire(float x, float y, float angle);
  void local_construct(float x, float y, float z, float angle, bool bKind);
  void local_setAim(float x, float y, float z, float rate);

  // The shortest signed turn from angle a to angle b, each taken into [0, 2 pi).
  static float angleDifference(float a, float b);
  // Where a shot leaves the head: d along the angle from the point.
  static Vec3 muzzle(float x, float y, float z, float angle, float d);
  BentQuad* tentacleSkin() const;

  bool tentacleKind = false;
  float baseAngle = 0.0f;
  Renderable tentacle;
  InterpolatedValue bend{5, 1.0f, true, false};
  InterpolatedValue headAngle{5, 1.0f, true, true};
  Vec3 aimTarget;

protected:
  // Sets the kind's sprite "lasergun:<frame>".
  void setKindSprite(int frame);
  // Display peers: the effect and the sound of a shot.
  static void addMuzzleFlash(const Vec3& at, uint32_t colour, float size, double rate);
};
