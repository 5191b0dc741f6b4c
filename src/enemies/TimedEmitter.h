#pragma once
// A carrier that holds a cargo of enemies and releases them one at a time at random intervals
// as its followers, so that a stream of enemies leaves one moving point. Cargo waits inactive in
// a registered holder without a parent (neither ticked nor drawn).
//
// Replicated form (netReplicate): Enemy's, then the cargo holder (object reference).
#include "enemies/PathEnemy.h"

class TimedEmitter : public PathEnemy {
  QOV_DECLARE_CLASS(TimedEmitter)
public:
  TimedEmitter() = default;
  // Destroys the cargo holder and any cargo still inside.
  ~TimedEmitter() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Nulls `cargo` when the holder is deleted.
  bool onEvent(ObjectEvent* event) override;
  // No follower flying and no cargo waiting.
  bool isEmpty() override;

  // Replicated calls (flags 3).
  void construct(double firstDelay, double minimum, double maximum);
  void addCargo(QovBase* object);

  void local_construct(double firstDelay, double minimum, double maximum);
  // Appends the object to the holder and makes it inactive.
  void local_addCargo(QovBase* object);

  // Shared with the group leader: a new registered cargo holder; the replicated form of the
  // holder; the next cargo object made active and attached as the carrier's follower (false
  // when the cargo is empty).
  static QovBase* createCargoHolder();
  static void serializeCargo(Packet& packet, PointerLink<QovBase>& holder);
  static bool releaseNext(PathEnemy* carrier, QovBase* holder);
  static void addCargoTo(QovBase* holder, QovBase* object);
  static bool isCarrierEmpty(PathEnemy* carrier, QovBase* holder);

  QovBase* cargo = nullptr;
  PointerLink<QovBase> cargoLink{this, cargo};
  double timer = 0.0;
  double minInterval = 0.0;
  double maxInterval = 0.0;

private:
  void releaseDue(double dt);
};
