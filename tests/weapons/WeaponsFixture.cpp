// The registered test classes of WeaponsFixture.h.
#include "weapons/WeaponsFixture.h"

QOV_IMPLEMENT_HASHED_CLASS(DamageTarget, GameObject);
