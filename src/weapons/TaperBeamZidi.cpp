/*
 * Sets up a beam 30 wide at its start, scrolling two tiles per second.
 */
#include "weapons/TaperBeamZidi.h"

QOV_IMPLEMENT_HASHED_CLASS(TaperBeamZidi, TaperBeam);

TaperBeamZidi::TaperBeamZidi() { setLook("taperBeamZidi:0", "zidiBeamSound", 30.0f, 512.0f); }

TaperBeamZidi::~TaperBeamZidi() = default;
