/*
 * Gives the neutron shot its middle sprite, hit radius, speed and damage, replacing the values the
 * base constructor has set.
 */
#include "weapons/BulletNeutron1.h"

#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletNeutron1, BulletNeutron);

BulletNeutron1::BulletNeutron1() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletNeutron:1")));
  hitRadius = 5.0f;
  speed = 544.0f;
  damage = 300;
}

BulletNeutron1::~BulletNeutron1() = default;
