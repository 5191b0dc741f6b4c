#pragma once
// A comet that flies straight across the scene with a flickering tail, turning slowly, and
// removes itself once it has left the view on the side it is heading to.
#include "graphics/Renderable.h"

class IntroComet : public Renderable {
public:
  IntroComet(float x, float y, float z, float heading, float speed);
  ~IntroComet() override;

  void tick(double time, double dt) override;
  void render() override;

  Renderable tail;
  float speed;
  float heading;
  float tailPhase;
  float spin;

private:
  bool hasLeftView() const;
};
