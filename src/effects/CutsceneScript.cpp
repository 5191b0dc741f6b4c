/*
 * Supplies the shared actions of the story scenes: the test for due entries, text and music
 * lookup, fades and figure placement. The functions keep no state and reach the global qov or the
 * figure passed in.
 */
#include "effects/CutsceneScript.h"

#include <cmath>

#include "audio/QovAudio.h"
#include "audio/SoundStream.h"
#include "effects/ContextOverlay.h"
#include "effects/IntroSpaceship.h"
#include "engine/BezierPath.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "language/Language.h"

bool CutsceneScript::isDue(double from, double to, double t, double dt) {
  // A zero `to` can't exceed `from`, so {2.0, 0.0} is an event and {9.0, 13.0} a span.
  return to > from ? ContextCutscene::isInSpan(from, to, t) : ContextCutscene::isEventAt(from, t, dt);
}

std::string CutsceneScript::text(int id) { return qov->language->get(id); }

SoundStream* CutsceneScript::music(const char* name) {
  return static_cast<SoundStream*>(qov->resourceManager->find(name, true));
}

void CutsceneScript::fadeToBlack() { ContextOverlay::setScreenFadeTarget(1.0f); }

void CutsceneScript::fadeToBlackAndSilence() {
  fadeToBlack();
  // The screen fades even when there is no audio object.
  if (qov->audio) qov->audio->fadeMusic(0.0f, 1.0);
}

Vec3 CutsceneScript::halves(float kx, float ky) {
  return Vec3(kx * static_cast<float>(ContextCutscene::halfWidth()),
              ky * static_cast<float>(ContextCutscene::halfHeight()), 0.0f);
}

void CutsceneScript::moveBetween(Renderable* figure, const Vec3& from, const Vec3& to, float s, int curve) {
  Vec3::interpolate(figure->position, from, to, s, curve);
  // The position was written directly, so the visual has to be refreshed here.
  figure->updateVisual();
}

void CutsceneScript::followPath(IntroSpaceship* ship, const BezierPath& path, float u) {
  float heading = 0.0f;
  path.evaluateNormalized(ship->position, u, &heading);
  ship->updateVisual();
  // Replaces the old heading, so a caller's own turn must be added afterwards.
  ship->heading = heading;
}

void CutsceneScript::bob(Renderable* figure, float x, double t) {
  figure->setPosition(x, 4.0f * static_cast<float>(std::cos(t)), 0.0f);
}
