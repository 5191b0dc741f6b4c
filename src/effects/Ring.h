#pragma once
// The pulsing protective ring a player ship puts round itself for a few seconds: while it is
// the ship's child the ship takes no damage. It pulses, then for its last pi/8 s flies outwards
// and fades; the serving side removes it when its time is up and never draws it.
//
// Replicated form: GameObject's, then timeLeft (16-bit float).
#include "effects/PlainGameObject.h"

class RingQuad;

class Ring : public PlainGameObject {
  QOV_DECLARE_CLASS(Ring)
public:
  Ring();

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // The ring takes its owner's player colour.
  void netPostReplicate() override;

  // Replicated (flags 3): owner and duration on every peer.
  void start(QovBase* ringOwner, double duration);
  void local_start(QovBase* ringOwner, double duration);

  RingQuad* ringQuad() const;

  double timeLeft = 0.0;
};
