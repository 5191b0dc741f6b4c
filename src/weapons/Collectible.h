#pragma once
// Base of the pick-ups (coins, food, gifts, weapon power-ups). On the serving side it tests
// once per frame whether a player's primary (collector) circle touches it and sends one
// collect call; every peer then runs local_onCollect, which gives the pick-up's points to the
// collecting player. A pick-up with a recipient can be taken by that player only.
//
// Two motion laws serve the subclasses: bouncing (coins, food: gravity, side edges, a floor
// line at y = -250 that halves the speed and ends a bounce slower than 50) and sinking (gifts,
// power-ups: constant speed, gone below the bottom edge once off screen).
#include <cstdint>

#include "engine/ObjectLink.h"
#include "engine/Vec3.h"
#include "game/GameObject.h"

class CollisionCircle;
class Skin;
class Texture;

class Collectible : public GameObject {
  QOV_DECLARE_CLASS(Collectible)
public:
  Collectible();
  ~Collectible() override;

  // The pick-up test (serving side only); neither children nor the timed state tick.
  void tick(double time, double dt) override;
  // GameObject's members, then `recipient`.
  void netReplicate(Packet& packet) override;

  // On every peer: points to the collecting player; the serving side removes the pick-up.
  virtual void local_onCollect(CollisionCircle* circle);

  // Replicated collect call (flags 3; wire: circle).
  void collect(CollisionCircle* circle);
  // Replicated (flags 3; wire: player): sets `recipient`.
  void setRecipient(QovBase* player);

  static constexpr float FLOOR_Y = -250.0f;
  static constexpr float MIN_BOUNCE_SPEED = 50.0f;

  // Bouncing motion: moves by `velocity` under `acceleration` (and turns to `rot` when given);
  // on the serving side bounces off the edges and the floor line. Returns true when it bounced
  // and lives on (the caller then sends its motion call).
  bool moveBouncing(Vec3& velocity, const Vec3& acceleration, float dt, const Vec3* rot = nullptr);
  // Sinking motion: moves by `velocity`; the serving side removes it below the bottom edge.
  void moveSinking(const Vec3& velocity, float dt);
  // Clients: advances animTime by dt (one cycle a second) and shows frame
  // floor(animTime x (n - 1)) of `frames`; returns that index.
  int animateFrames(float& animTime, Texture* frames, double dt);
  // The spawn burst of coins and food, on every peer: placed at (x, y, z) and flung in a
  // shared-random direction at 100 to 300 units per second.
  void burst(Vec3& velocity, float x, float y, float z);
  // A motion call's effect: position and velocity taken over, the circles follow.
  void applyMotion(Vec3& velocity, const Vec3& position, const Vec3& newVelocity);
  // Collectible's members, then `type` (doInt) and `velocity` (doVector2); a received type
  // outside 0 .. typeCount - 1 marks the packet as malformed and leaves `type` as it was.
  void replicateTyped(Packet& packet, int32_t& type, Vec3& velocity, int32_t typeCount);
  // The collecting player of a circle (its ship's owner); null when the ship has none.
  static QovBase* collectorOf(CollisionCircle* circle);

  ObjectLink recipient{this};
};
