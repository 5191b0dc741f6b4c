/*
 * Steps through a looping texture from a phase that starts at random, so several saucers do not
 * move in step.
 */
#include "effects/IntroFlyingSaucer.h"

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"

IntroFlyingSaucer::IntroFlyingSaucer()
    : frames(EffectResources::texture("flyingSaucer")), phase(PropFrames::randomFraction()) {}

void IntroFlyingSaucer::tick(double, double dt) {
  phase = PropFrames::advancePhase(phase, 2.0 * dt);
  setSkin(PropFrames::loopFrame(frames, phase));
}
