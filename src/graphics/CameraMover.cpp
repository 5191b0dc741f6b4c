/*
 * Rebuilds the eye at every update by blending from moveStart through the queued moves, then adds
 * the shake's roll and copies of eye and target shifted by the texel offset. Gliding does not
 * change moveStart, so the last finished move stays in the list to hold the view.
 */
#include "graphics/CameraMover.h"

#include <algorithm>
#include <cmath>

#include "graphics/CameraMove.h"

CameraMover::CameraMover() : moveStart(eye) {}

void CameraMover::shake(double amplitude, double duration) {
  shakeAmplitude = amplitude;
  shakeDuration = duration;
  shakeElapsed = 0.0;
}

void CameraMover::jumpTo(float x, float y, float z) {
  lookAt.x = x;
  lookAt.y = y;
  moveStart = eye = Vec3(x, y, z);
  destroyChildren();
}

Vec3 CameraMover::followKeyframes(double time, double dt) {
  Vec3 cur = moveStart;
  CameraMove* previous = nullptr;
  for (BasicLink* node = firstChild; node;) {
    BasicLink* next = node->next;
    auto* move = static_cast<CameraMove*>(node);
    if (move->bDead) {
      node = next;
      continue;
    }
    if (move->delay > 0) {
      // Waiting moves count down side by side, not one after another.
      move->delay -= dt;
    } else {
      move->tick(time, dt);
      Vec3::interpolate(cur, cur, move->eye, move->progress, move->easing);
      // A finished move outweighs the blend before it, so its predecessor can be deleted; next
      // lies further on and stays valid.
      if (move->progress >= 1.0f && previous) {
        removeChild(previous);
        delete previous;
      }
    }
    previous = move;
    node = next;
  }
  return cur;
}

void CameraMover::updateShake(double dt) {
  if (shakeElapsed >= shakeDuration) return;
  shakeElapsed = std::clamp(shakeElapsed + dt, 0.0, shakeDuration);
  // The remaining time scales the swing, so the last step, clamped to shakeDuration, leaves roll
  // at exactly 0.
  roll = static_cast<float>(std::cos(shakeElapsed * 32.0) * (shakeDuration - shakeElapsed) * shakeAmplitude);
}

void CameraMover::update(double time, double dt) {
  Vec3 cur = followKeyframes(time, dt);
  eye = cur;
  lookAt.x = cur.x;
  lookAt.y = cur.y;
  updateShake(dt);
  Vec3 offset = texelOffset();
  snappedEye = Vec3(eye.x + offset.x, eye.y + offset.y, eye.z);
  snappedLookAt = Vec3(cur.x + offset.x, cur.y + offset.y, lookAt.z);
}
