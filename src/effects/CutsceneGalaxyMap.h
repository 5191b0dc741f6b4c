#pragma once
// The galaxy map scene base: the galaxy backdrop on the stage and the story route (a Bezier path
// in scene units) with the distance along it of every stage. No script of its own.
#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"

class CutsceneGalaxyMap : public ContextCutscene {
public:
  static constexpr int STAGES = 12;

  CutsceneGalaxyMap();
  ~CutsceneGalaxyMap() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;

  // The position on the route at a stage's distance (1..12), with the route's heading there.
  Vec3 stagePosition(int stage, float* angle = nullptr) const;
  // The text of PLANETNAME<stage> in the current language.
  static std::string stageName(int stage);

  BezierPath route;
  float stopDistance[STAGES + 1] = {};
};
