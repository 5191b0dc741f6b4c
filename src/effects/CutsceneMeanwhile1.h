#pragma once
// Meanwhile at the Zidi-Star: a flying saucer delivers a pizza, rings and announces itself; the
// star charges, five thin beams meet in one focus point, the saucer flees at the wrong address
// and a thick beam from the focus blows it up. 57.8 s.
#include "audio/SoundChannel.h"
#include "effects/CutsceneStarSite.h"

class IntroFlyingSaucer;

class CutsceneMeanwhile1 : public CutsceneStarSite {
  QOV_DECLARE_CLASS(CutsceneMeanwhile1)
public:
  static constexpr double LENGTH = 57.8;

  CutsceneMeanwhile1();
  // Stops the beams' hum.
  ~CutsceneMeanwhile1() override;

  void tickContents(double t, double dt) override;

  // The beams' meeting point (4 * (W/2), 70).
  static Vec3 focus();
  // A beam of the given width from `from` to `to`, appended to the actor node.
  void shootBeam(const Vec3& from, const Vec3& to, float widthScale);
  // A mirrored bubble left of the saucer, left behind where it was put.
  void saucerSays(int text, double duration);
  // The saucer's explosion at its position: smoke and sparks at High detail, the explosion, the
  // sound and a camera shake.
  void blast();

  SoundChannel beamChannel;
  // Parent of the saucer and of every beam, so that they go together.
  QovBase* actors = nullptr;
  IntroFlyingSaucer* saucer = nullptr;
};
