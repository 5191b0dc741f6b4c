/*
 * Plays a one-shot frame animation at a fixed point: each tick advances progress at a randomly
 * drawn rate, shows the matching frame and marks the object dead once progress reaches 1.
 */
#include "enemies/EggBreak.h"

#include <algorithm>

#include "enemies/Enemy.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"

EggBreak::EggBreak(float x, float y, float z) {
  frames = static_cast<Texture*>(qov->resourceManager->find("eggBreak"));
  rate = 0.75f + 0.75f * Enemy::localRandom();
  setPosition(x, y, z);
}

int EggBreak::frameAt(float progress, int count) {
  float p = std::clamp(progress, 0.0f, 1.0f);
  // Truncation holds the last frame back until progress 1: with 5 frames, 0.5 gives index 2 and
  // 0.99 gives 3.
  return static_cast<int>(p * static_cast<float>(count - 1));
}

void EggBreak::tick(double, double dt) {
  progress += rate * static_cast<float>(dt);
  if (frames && !frames->frames.empty()) {
    Skin* frame = frames->frames[frameAt(progress, static_cast<int>(frames->frames.size()))];
    if (frame != pSkin) setSkin(frame);
  }
  if (progress >= 1.0f) bDead = 1;
}
