#pragma once
// Runs an enemy's queue of movers, one after another, and hands the owner a world position and
// rotation. The active movers are the controller's children in queue order (the first runs);
// finished ones wait in `finishedMovers` until the queue empties, then are destroyed or, when
// looping, queued again. Only the serving side retires movers and commits their end state.
// With a relative-to object (a leader) the output is the own state carried into the leader's
// frame, weighted by `blend`.
#include <cstdint>

#include "engine/InterpolatedAngle.h"
#include "enemies/PointerLink.h"
#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class Enemy;
class Mover;

class MotionController : public QovBase {
  QOV_DECLARE_CLASS(MotionController)
public:
  enum RotationMode { ROTATE_NONE = 0, ROTATE_TILT = 1, ROTATE_TILT_HALF = 2, ROTATE_HEADING = 3,
                      ROTATE_OWNER = 4 };

  MotionController();
  // Destroys the finished-movers holder (a replicated delete when registered).
  ~MotionController() override;

  // Called by the owner every frame on every peer.
  void tick(double time, double dt) override;
  // The first active mover's debug drawing.
  void render() override;
  // QovBase's, then relativeTo, angleBlend, finishedMovers, outputPosition, outputRotation,
  // statePosition, stateRotation, blend, bLooping, bDieWhenDone, rotationMode.
  void netReplicate(Packet& packet) override;
  // Nulls `finishedMovers` when the holder is deleted.
  bool onEvent(ObjectEvent* event) override;

  // Output = state, or the state carried into the relative-to object's frame by `blend`.
  void calcOutput(bool bNormalize);
  // The running mover, null when the queue is empty.
  Mover* firstMover() const;
  bool hasMovers() const { return firstMover() != nullptr; }
  // The relative-to object when it is an enemy (received data may name anything else).
  Enemy* leader() const;
  // The leader's own controller output rotation (its rotation without one).
  static float leaderRotation(Enemy* leader);
  // A point of the controller's frame carried into the relative-to object's frame.
  Vec3 toLeaderFrame(const Vec3& point) const;

  // Replicated operations (flags 3).
  void construct();
  void clear();
  void setState(const Vec3& position, float rotation, float newBlend);
  void setLooping(bool value);
  void setRotationMode(int32_t mode);
  void setDieWhenDone(bool value);

  void local_construct();
  void local_setState(const Vec3& position, float rotation, float newBlend);

  ObjectLink relativeTo{this};
  Vec3 outputPosition;
  float outputRotation = 0.0f;
  Vec3 statePosition;
  float stateRotation = 0.0f;
  float blend = 0.0f;
  bool bDieWhenDone = false;
  int32_t rotationMode = ROTATE_HEADING;
  bool bLooping = false;
  InterpolatedAngle angleBlend{0, true};
  QovBase* finishedMovers = nullptr;
  PointerLink<QovBase> finishedLink{this, finishedMovers};

private:
  // Authority: retires a finished first mover and loops or empties the finished list.
  void retireFinished();
  void applyRotationMode(float heading);
};
