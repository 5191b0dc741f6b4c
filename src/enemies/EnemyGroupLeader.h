#pragma once
// A carrier that keeps a fixed number of its cargo flying as its followers, replacing each
// follower that dies from the cargo. It never gives the "Pecking order" bonus.
//
// Replicated form (netReplicate): Enemy's, then the cargo holder (object reference).
#include <cstdint>

#include "enemies/PathEnemy.h"

class EnemyGroupLeader : public PathEnemy {
  QOV_DECLARE_CLASS(EnemyGroupLeader)
public:
  EnemyGroupLeader();
  ~EnemyGroupLeader() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Nulls `cargo` when the holder is deleted.
  bool onEvent(ObjectEvent* event) override;
  bool isEmpty() override;

  // Replicated calls (flags 3).
  void construct(int32_t followers);
  void addCargo(QovBase* object);

  void local_construct(int32_t followers);

  QovBase* cargo = nullptr;
  PointerLink<QovBase> cargoLink{this, cargo};
  int32_t maxFollowers = 0;
};
