/*
 * Sets up the red beam with the green one's width and scroll speed.
 */
#include "weapons/TaperBeamRed.h"

QOV_IMPLEMENT_HASHED_CLASS(TaperBeamRed, TaperBeam);

TaperBeamRed::TaperBeamRed() { setLook("taperBeamRed:0", "redBeamSound", 8.0f, 256.0f); }

TaperBeamRed::~TaperBeamRed() = default;
