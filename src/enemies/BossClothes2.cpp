/*
 * Tuned by row 1, it dies at level 9, with 23500 health.
 */
#include "enemies/BossClothes2.h"

QOV_IMPLEMENT_HASHED_CLASS(BossClothes2, BossClothes);

BossClothes2::BossClothes2() { tune(TUNINGS[1]); }

BossClothes2::~BossClothes2() = default;
