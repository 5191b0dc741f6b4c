/*
 * Drifts a text label at constant velocity, leaving its duration and fade-out to the base label.
 */
#include "graphics/FloatingLabel.h"

FloatingLabel::FloatingLabel(float x, float y, float z, const std::string& text, FontQuad* font, uint32_t color,
                             double duration, const Vec3& velocity)
    : TextLabel(x, y, z, text, font, color), velocity(velocity) {
  this->duration = duration;
  fadeOut = 0.25;
  bShadow = false;
  alignment = 0x44;
}

void FloatingLabel::tick(double time, double dt) {
  TextLabel::tick(time, dt);
  position += velocity * static_cast<float>(dt);
  // The base tick ran before the move, so refresh for the new position.
  updateVisual();
}
