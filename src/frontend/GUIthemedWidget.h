#pragma once
// What a GUI theme styles: four frame borders and three owned nine-patch frames.
#include <cstdint>

class FrameSkin;

struct GUIthemedWidget {
  int32_t borders[4] = {};
  FrameSkin* firstFrame = nullptr;
  FrameSkin* secondFrame = nullptr;
  FrameSkin* thirdFrame = nullptr;
};
