#pragma once
// The black transition over the whole screen: two spiral arms that wind in from the corners and
// thicken until the screen is covered (value 1), and unwind again. value moves towards target at
// one unit per second.
#include "graphics/Renderable.h"

class VertexBuffer;
struct Vertex;

class ScreenWipe : public Renderable {
public:
  enum { ARM_PAIRS = 128, STRIP_VERTICES = 2 * ARM_PAIRS };

  ScreenWipe();
  ~ScreenWipe() override;

  // Moves value towards target; does not tick the base part or children.
  void tick(double time, double dt) override;
  // Nothing while value is 0.
  void render() override;

  // One arm at the cover level and corner distance: the opaque band and the two feather strips,
  // STRIP_VERTICES each.
  static void buildArm(float value, float cornerDistance, Vertex* band, Vertex* outerFeather, Vertex* innerFeather);

  float value = 0.0f;
  float target = 0.0f;

private:
  void drawArm(float angle, bool bFeathers);

  // Made at the first visible frame and refilled every visible frame.
  VertexBuffer* band = nullptr;
  VertexBuffer* outerFeather = nullptr;
  VertexBuffer* innerFeather = nullptr;
};
