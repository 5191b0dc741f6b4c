/*
 * Replaces the skin and raises the damage from 300 to 450; speed and radius stay.
 */
#include "weapons/BulletFork1.h"

#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletFork1, BulletFork);

BulletFork1::BulletFork1() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletFork:1")));
  damage = 450;
}

BulletFork1::~BulletFork1() = default;
