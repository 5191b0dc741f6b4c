#pragma once
// A short streak sucked into a centre: its head falls in within a quarter of a second, its tail
// a quarter of a second later, and then it is gone.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class EnergyPull : public Renderable {
public:
  // distance and angle: where the streak starts, seen from the centre (x, y, z).
  EnergyPull(float x, float y, float z, float distance, float angle);

  void tick(double time, double dt) override;

  // Appends one new streak to `holder` when it has fewer children than `wanted` (at most one a
  // call): at 50 to 300 units from the centre, at a random angle.
  template <class Pull>
  static void topUp(QovBase* holder, int wanted, const Vec3& centre) {
    if (static_cast<int>(holder->countChildren()) >= wanted) return;
    float distance, angle;
    drawStart(distance, angle);
    holder->appendChild(new Pull(centre.x, centre.y, centre.z, distance, angle));
  }

  Vec3 centre;
  float angle = 0.0f;
  float distance = 0.0f;

private:
  static void drawStart(float& distance, float& angle);
};
