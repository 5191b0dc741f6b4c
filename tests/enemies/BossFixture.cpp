#include "enemies/BossFixture.h"

QOV_IMPLEMENT_HASHED_CLASS(BossTargetShip, GameObject);
