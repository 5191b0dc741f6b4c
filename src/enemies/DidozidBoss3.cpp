/*
 * Picks tuning row 2, the 0.7 scale; everything else is inherited.
 */
#include "enemies/DidozidBoss3.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidBoss3, DidozidBoss);

DidozidBoss3::DidozidBoss3() { tune(TUNINGS[2]); }

DidozidBoss3::~DidozidBoss3() = default;
