/*
 * Sets up the green beam, 8 wide at its start, scrolling one tile per second.
 */
#include "weapons/TaperBeamGreen.h"

QOV_IMPLEMENT_HASHED_CLASS(TaperBeamGreen, TaperBeam);

TaperBeamGreen::TaperBeamGreen() { setLook("taperBeamGreen:0", "greenBeamSound", 8.0f, 256.0f); }

TaperBeamGreen::~TaperBeamGreen() = default;
