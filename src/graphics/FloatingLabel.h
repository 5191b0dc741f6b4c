#pragma once
// A score text that drifts: a TextLabel without shadow, centred above its anchor, that fades out
// over its last quarter second and moves by its velocity every tick.
#include <cstdint>
#include <string>

#include "engine/Vec3.h"
#include "graphics/TextLabel.h"

class FloatingLabel : public TextLabel {
public:
  FloatingLabel(float x, float y, float z, const std::string& text, FontQuad* font, uint32_t color, double duration,
                const Vec3& velocity);

  void tick(double time, double dt) override;

  Vec3 velocity;  // units per second
};
