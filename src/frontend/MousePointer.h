#pragma once
// The game's drawn mouse pointer: follows the current context's pointer and steps through the
// "mousePointer" frames while mouse button 0 or 1 is held (an eighth of a second end to end).
#include "graphics/Renderable.h"

class Texture;

class MousePointer : public Renderable {
public:
  // Fatal when "mousePointer" is not registered.
  MousePointer();
  ~MousePointer() override;

  // Does not tick the base part or children.
  void tick(double time, double dt) override;

  Texture* texture = nullptr;
  float pressLevel = 0.0f;
};
