/*
 * Throws sparks out as children and shrinks a flare at their centre. The constructor draws a
 * separate course for each spark, and tick scales the flare down, then waits for the children to
 * go before ending the effect.
 */
#include "effects/SparkFlash.h"

#include <algorithm>

#include "effects/BurstCourse.h"
#include "effects/EffectResources.h"
#include "graphics/Spark.h"

namespace {
constexpr uint32_t DEFAULT_FLARE_COLOUR = 0xFFFF4000;
}

SparkFlash::SparkFlash(int count, float x, float y, float z, float minDistance, float maxDistance, float angle,
                       float spread, uint32_t colour, double rate, float flashScale)
    : flashScale(flashScale) {
  setSkin(EffectResources::skin("flareBig:0"));
  setPosition(x, y, z);
  Skin* sparkSkin = EffectResources::skin(colour ? "spark:0" : "spark:1");
  uint32_t sparkColour = colour ? colour : 0xFFFFFFFF;
  for (int i = 0; i < count; i++) {
    BurstCourse course(minDistance, maxDistance, angle, spread);
    appendChild(new Spark(sparkSkin, x, y, z, course.distance, course.direction, sparkColour, rate));
  }
  color = colour ? colour : DEFAULT_FLARE_COLOUR;
}

void SparkFlash::tick(double time, double dt) {
  Renderable::tick(time, dt);
  // Reaches 1 after 0.25 s; at 0.125 s the flare has half of flashScale.
  float t = std::min(4.0f * static_cast<float>(timeInState), 1.0f);
  scale.x = scale.y = flashScale * (1.0f - t);
  updateVisual();
  // The flare has no size left by now, but it must live on as the parent of sparks still in
  // flight.
  if (t >= 1.0f && !firstChild) bDead = 1;
}

void SparkFlash::render() {
  QovBase::render();
  Renderable::render();
}
