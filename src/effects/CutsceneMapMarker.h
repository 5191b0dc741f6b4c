#pragma once
// The short scene between two stages: the galaxy map with a yellow dot on every stage, the
// names of the stages reached so far and of the Solar System, and the hero's ship travelling
// along the route from the stage just finished to the next, laying a track behind it. 16 s.
// States: 0 waiting, 1 travelling (from 4 s), 2 fading out (from 14 s), 3 finished (16 s).
#include <string>

#include "effects/CutsceneGalaxyMap.h"
#include "engine/InterpolatedValue.h"

class IntroSpaceship;
class Ladder;
class SoundStream;

class CutsceneMapMarker : public CutsceneGalaxyMap {
  QOV_DECLARE_CLASS(CutsceneMapMarker)
public:
  static constexpr double WAIT = 4.0;
  static constexpr double TRAVEL = 10.0;
  static constexpr double FADE = 2.0;
  static constexpr uint32_t DOT_COLOR = 0xFFFFFF00;
  static constexpr uint32_t NAME_COLOR = 0xFF00FFFF;

  // stage: the stage just finished (1..11); music: started when the scene is entered.
  CutsceneMapMarker(int stage, SoundStream* music);
  ~CutsceneMapMarker() override;

  // The overlay stack's builder: the music by resource name.
  static ContextCutscene* create(int stage, const std::string& music);

  void tickContents(double t, double dt) override;
  void onStateChanged() override;

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  Ladder* ladder = nullptr;
  // The ship's distance along the route.
  InterpolatedValue markerDistance{5, 0.125f, true};
};
