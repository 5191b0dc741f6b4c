/*
 * Picks tuning row 1; movement, attacks and the construct call are inherited.
 */
#include "enemies/DidozidBoss2.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidBoss2, DidozidBoss);

DidozidBoss2::DidozidBoss2() { tune(TUNINGS[1]); }

DidozidBoss2::~DidozidBoss2() = default;
