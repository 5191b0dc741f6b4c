/*
 * Animates a streak along a fixed direction by recomputing position and scale from the time in
 * state on each tick. It needs a skin with a non-zero width, since the length is divided by it.
 */
#include "graphics/Spark.h"

#include <algorithm>
#include <cmath>

#include "graphics/ParticleEasing.h"
#include "graphics/Skin.h"

Spark::Spark(Skin* skin, float x, float y, float z, float distance, float angle, uint32_t colour, double rate)
    : start(x, y, z), angle(angle), distance(distance), rate(rate), direction(std::cos(angle), std::sin(angle), 0.0f) {
  bSkipVisibility = 1;
  setSkin(skin);
  rotation.z = angle;
  updateVisual();
  color = colour;
}

void Spark::tick(double time, double dt) {
  Renderable::tick(time, dt);
  float u = static_cast<float>(rate * timeInState);
  // The tail starts a quarter later but aims a quarter further, so it finally passes the head,
  // which ends the spark.
  float head = easeOutQuad(0.0f, distance, u), tail = easeOutQuad(0.0f, distance * 1.25f, u - 0.25f);
  float length = (head - tail) / pSkin->width;
  position = start + direction * head;
  scale = Vec3(length, std::max(length * 0.5f, 0.25f), 1.0f);
  updateVisual();
  if (head < tail) bDead = 1;
}
