/*
 * Shows a flat world map with one pin, whose place is worked out from a direction vector. The
 * direction becomes longitude and latitude, which map linearly onto the image's width and height.
 */
#include "frontend/WorldMap.h"

#include <algorithm>
#include <numbers>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/Global.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"

WorldMap::WorldMap(float x, float y, float z, float scale, int32_t pinFrame) {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("worldmap:0", true)));
  this->scale = Vec3(scale, scale, 1.0f);
  bHasInvXform = 1;
  setPosition(x, y, z);
  Texture* pins = static_cast<Texture*>(qov->resourceManager->find("pushpin", true));
  QOV_ASSERT(pinFrame >= 0 && size_t(pinFrame) < pins->frames.size());
  pushpin = new Renderable;
  pushpin->setSkin(pins->frames[size_t(pinFrame)]);
  appendChild(pushpin);
}

WorldMap::~WorldMap() = default;

void WorldMap::placePushpin(float x, float y, float z) {
  constexpr float kPi = std::numbers::pi_v<float>;
  float lon = 0.0f, lat = 0.0f;
  // A stored or rounded direction may reach slightly past the poles; asin would give NaN there.
  directionToYawPitch(x, std::clamp(y, -1.0f, 1.0f), z, lon, lat);
  float w = pSkin->width, h = pSkin->height, s = scale.x;
  // Longitude -pi to pi spans the width and latitude -pi/2 to pi/2 the height, measured from the
  // map's centre. With w = 512 and scale 1, longitude pi/2 lands 128 right of the centre.
  pushpin->position = Vec3(position.x + s * (-w / 2 + w * (lon + kPi) / (2 * kPi)),
                           position.y + s * (-h / 2 + h * (lat + kPi / 2) / kPi), position.z);
  pushpin->updateVisual();
}

void WorldMap::render() {
  // The map goes first, so that what follows is drawn over it.
  Renderable::render();
  QovBase::render();
}
