/*
 * Sets the values after BulletDefault's constructor has run: radius 10 for 6, damage 200 for 100.
 */
#include "weapons/BulletDefault1.h"

#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "engine/Qov.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletDefault1, BulletDefault);

BulletDefault1::BulletDefault1() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletDefault:1")));
  hitRadius = 10.0f;
  damage = 200;
}

BulletDefault1::~BulletDefault1() = default;
