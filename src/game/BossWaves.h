#pragma once
// The waves that follow the planet rather than a wave table: the boss fight that ends every
// planet and the three grid waves of a planet (classic invasion, double and treble waves). Both
// add what they make to the wave emitter's cargo.
#include "game/Formations.h"

class TimedEmitter;

class BossWaves : public Formations {
public:
  using Formations::Formations;

  // By planet (0..12); any other planet makes and shows nothing.
  void createBoss(TimedEmitter* waveEmitter);
  // By wave (0, 3, 6); any other wave makes and shows nothing.
  void createClassic(TimedEmitter* waveEmitter);
};
