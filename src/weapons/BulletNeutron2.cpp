/*
 * Gives the neutron shot its largest sprite, hit radius, speed and damage, replacing the values
 * the base constructor has set.
 */
#include "weapons/BulletNeutron2.h"

#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletNeutron2, BulletNeutron);

BulletNeutron2::BulletNeutron2() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletNeutron:2")));
  hitRadius = 8.0f;
  speed = 576.0f;
  damage = 500;
}

BulletNeutron2::~BulletNeutron2() = default;
