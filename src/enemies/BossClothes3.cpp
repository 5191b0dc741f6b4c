/*
 * Tuned by row 2, it dies at level 11, with 34000 health.
 */
#include "enemies/BossClothes3.h"

QOV_IMPLEMENT_HASHED_CLASS(BossClothes3, BossClothes);

BossClothes3::BossClothes3() { tune(TUNINGS[2]); }

BossClothes3::~BossClothes3() = default;
