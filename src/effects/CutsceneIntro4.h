#pragma once
// The hero taunts the half-built Zidi-Star; it charges, fires five thin beams that meet in one
// point and a thick one from there; the hero's frying pan shields him, but the beam pushes ship
// and pan across the screen into a black hole, where the ship spins, shrinks and is gone. 43.3 s.
#include "audio/SoundChannel.h"
#include "effects/ContextCutscene.h"

class IntroFryingPan;
class IntroSpaceship;
class IntroZidiBeam;
class IntroZidiStar;

class CutsceneIntro4 : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneIntro4)
public:
  static constexpr double LENGTH = 43.3;

  CutsceneIntro4();
  // Stops the hum so that it does not outlive a skipped scene.
  ~CutsceneIntro4() override;

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;
  // A thin beam from the star + (a, b) to the focus point (0, 70).
  void shootBeam(float a, float b);
  // Lays the thick beam (made at 23.3 s) from the focus point to the pan.
  void layThickBeam();

  SoundChannel beamSound;
  IntroZidiStar* pStar = nullptr;
  Renderable* pSign = nullptr;
  IntroFryingPan* pPan = nullptr;
  IntroZidiBeam* pBeam = nullptr;
};
