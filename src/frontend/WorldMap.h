#pragma once
// The world picture ("worldmap:0") with a push-pin child placed from a direction vector:
// longitude -pi..pi runs from the left edge to the right, latitude -pi/2..pi/2 bottom to top.
#include <cstdint>

#include "graphics/Renderable.h"

class WorldMap : public Renderable {
public:
  // pinFrame: the frame of the "pushpin" texture that the pin shows (it must exist).
  WorldMap(float x, float y, float z, float scale, int32_t pinFrame);
  ~WorldMap() override;

  // Moves the pin to the point of the map that the direction (x, y, z) points at.
  void placePushpin(float x, float y, float z);
  // The map, then its children (the pin).
  void render() override;

  Renderable* pushpin = nullptr;
};
