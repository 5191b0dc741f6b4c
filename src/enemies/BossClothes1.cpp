/*
 * Tuned by row 0, it dies at level 7, with 15000 health.
 */
#include "enemies/BossClothes1.h"

QOV_IMPLEMENT_HASHED_CLASS(BossClothes1, BossClothes);

BossClothes1::BossClothes1() { tune(TUNINGS[0]); }

BossClothes1::~BossClothes1() = default;
