#pragma once
// The third scene of the story: the hero flies to the far side of the sun and finds the
// half-built star of the didozids with a sign saying it is under construction; the music stops
// with a needle scratch, the zidi music starts and the boss flies out of the star towards the
// ship. 45.25 s.
#include "effects/ContextCutscene.h"

class IntroBoss;
class IntroSpaceship;
class IntroZidiStar;

class CutsceneIntro3 : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneIntro3)
public:
  static constexpr double LENGTH = 45.25;
  static constexpr double BOSS_START = 35.25;
  static constexpr double BOSS_END = 45.25;

  CutsceneIntro3();

  void tickContents(double t, double dt) override;

  // The boss appears at scale 0, tilted.
  void createBoss();
  // The boss flies from the star to the ship and grows, every frame of [35.25, 45.25).
  void flyBoss();
  // The star's middle layer slides to (x, y).
  void slideStar(float x, float y);

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  IntroZidiStar* star = nullptr;
  IntroBoss* boss = nullptr;  // null until 34.25 s
  Renderable* sign = nullptr;
};
