/*
 * Builds the star scene and gives derived scenes their shared steps: gliding to the star, bobbing
 * the sign, speaking table lines and closing. The timed steps read the scene's own clock.
 */
#include "effects/CutsceneStarSite.h"

#include <cmath>

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroZidiStar.h"
#include "frontend/Starfield.h"

CutsceneStarSite::CutsceneStarSite(const Layout& layout) {
  pStage->appendChild(new Starfield(false));
  star = new IntroZidiStar(layout.variant);
  const Vec3 at = CutsceneScript::halves(layout.starX, 0.0f);
  star->setPosition(at.x, at.y, at.z);
  pStage->appendChild(star);
  sign = new Renderable;
  if (layout.bMirroredSign) {
    sign->scale = Vec3(-1.0f, 1.0f, 1.0f);
    sign->updateVisual();
  }
  sign->setSkin(EffectResources::skin(layout.signSkin));
  pStage->appendChild(sign);
  // Only the rest point is stored; the sign gets its position from bobSign, which has to run each
  // tick to keep it moving.
  signRest = CutsceneScript::halves(layout.signX, layout.signY);
}

void CutsceneStarSite::glideToStar(double seconds) {
  star->offset.moveTo(Vec3(-30.0f, 55.0f, 0.0f));
  moveCameraTo(star->position.x, 0.0f, 0.0f, seconds, 3);
}

void CutsceneStarSite::bobSign(double t) {
  sign->setPosition(signRest.x, signRest.y + 4.0f * float(std::cos(t)), 0.0f);
}

void CutsceneStarSite::speakIfDue(const Line& line) {
  if (isEventAt(line.time, time, dt)) narrator(CutsceneScript::text(line.text), line.duration, 0);
}

void CutsceneStarSite::closeIfDue(double length) {
  // With a length of 30, the fade starts at 28 and the scene is done at 30.
  if (isEventAt(length - CLOSING, time, dt)) CutsceneScript::fadeToBlackAndSilence();
  if (isEventAt(length, time, dt)) bDone = 1;
}
