/*
 * Plays a texture's frames forth and back, starting at a random point so that several pans differ.
 */
#include "effects/IntroFryingPan.h"

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"

IntroFryingPan::IntroFryingPan() : frames(EffectResources::texture("fryingPan")), phase(PropFrames::randomFraction()) {}

void IntroFryingPan::tick(double, double dt) {
  phase = PropFrames::advancePhase(phase, dt);
  setSkin(PropFrames::pingPongFrame(frames, phase));
}
