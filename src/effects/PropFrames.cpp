/*
 * Turns a phase into a frame index and supplies random fractions and phase steps. The frame
 * pickers read the count from the texture, so it must not be null.
 */
#include "effects/PropFrames.h"

#include <cmath>

#include "effects/EffectResources.h"
#include "graphics/Texture.h"
#include "platform/win32/CRandom.h"

// With n = 5, p = 0.6 gives 2.4 and so frame 2.
int PropFrames::loopIndex(float p, int n) { return static_cast<int>(std::floor(p * static_cast<float>(n - 1))); }

int PropFrames::pingPongIndex(float p, int n) {
  // Folds the phase about 0.5: with n = 5, p = 0.75 becomes 0.25 and gives frame 2.
  const float x = p < 0.5f ? p : 1.0f - p;
  return static_cast<int>(std::floor(2.0f * x * static_cast<float>(n - 1)));
}

Skin* PropFrames::loopFrame(Texture* texture, float p) {
  return EffectResources::frame(texture, loopIndex(p, static_cast<int>(texture->frames.size())));
}

Skin* PropFrames::pingPongFrame(Texture* texture, float p) {
  return EffectResources::frame(texture, pingPongIndex(p, static_cast<int>(texture->frames.size())));
}

float PropFrames::randomFraction() { return static_cast<float>(crtRand()) / 32768.0f; }

float PropFrames::advancePhase(float p, double step) { return static_cast<float>(std::fmod(p + step, 1.0)); }
