#pragma once
// At the far side of the galaxy a black hole opens and the ship tumbles out, spinning as it
// slows; the hole closes. Narrator and hero talk about hunger and the Zidi-Star; the hero sets
// off the wrong way, is called back and races off to the left. 56 s.
#include "audio/SoundChannel.h"
#include "effects/ContextCutscene.h"

class BlackHole;
class IntroSpaceship;

class CutsceneIntro6 : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneIntro6)
public:
  static constexpr double LENGTH = 56.0;

  CutsceneIntro6();
  // Stops the hole's hum.
  ~CutsceneIntro6() override;

  void tickContents(double t, double dt) override;

  // The ship (the speaker); null until 6 s.
  IntroSpaceship* ship() const;

  SoundChannel holeSound;
  BlackHole* pHole = nullptr;
};
