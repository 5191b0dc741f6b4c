/*
 * Shows a beam quad with two flares as children and fades them out by the time in state. The
 * constructor builds everything from a texture frame; tick scrolls, shrinks and fades, then marks
 * the object dead.
 */
#include "effects/LaserBeam.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

LaserBeam::LaserBeam(float x, float y, float z, float length, float angle, int frame)
    : LaserBeam(x, y, z, length, angle, frame, "laser", "flareSmall:2", 0xFFFFFFFF) {}

LaserBeam::LaserBeam(float x, float y, float z, float length, float angle, int frame, const std::string& resource,
                     const std::string& flare, uint32_t flareColour) {
  position = Vec3(x, y, z);
  widthFactor = (frame + 1) * 0.5f;
  updateVisual();
  Texture* texture = EffectResources::texture(resource);
  auto* source = static_cast<Quad*>(EffectResources::frame(texture, frame));
  const PixelRect& rows = source->pixelRect;
  auto* beam = new Quad(texture);
  beam->bPixelUV = 1;
  // The random x offset starts each shot at another place in the texture; the y offset centres on
  // the frame's rows, so rows 32 to 64 give -48.
  beam->pixelUVOffset = Vec3(-source->width / 2 + particleRandom() * source->width,
                             -0.5f * static_cast<float>(rows.top + rows.bottom), 0.0f);
  beam->setSize(length, source->height);
  beam->setOrigin(4);
  bOwnsSkin = 1;
  Vec3 heading(0.0f, 0.0f, angle);
  setTransform(beam, nullptr, &heading, nullptr);
  // Flares are placed in the same space as the beam's own position, not relative to it.
  startFlare = addFlare(flare, flareColour, position);
  endFlare = addFlare(flare, flareColour, position + Vec3(std::cos(angle), std::sin(angle), 0.0f) * length);
}

Renderable* LaserBeam::addFlare(const std::string& flare, uint32_t colour, const Vec3& at) {
  auto* sprite = new Renderable();
  sprite->color = colour;
  sprite->setTransform(EffectResources::skin(flare), &at, nullptr, nullptr);
  appendChild(sprite);
  return sprite;
}

void LaserBeam::tick(double time, double dt) {
  double t = timeInState;
  VertexBuffer& vertices = pSkin->vertexBuffer;
  float shift = -0.5f * widthFactor * static_cast<float>(dt);
  // This writes into the quad made for this beam alone, so other beams do not scroll with it.
  for (int32_t i = 0; i < vertices.vertices; i++) vertices.pVertexArray[i].u += shift;
  vertices.update();
  float shrink = static_cast<float>(1.0 - std::clamp(t / LIFE, 0.0, 1.0));
  startFlare->setScale((widthFactor + 0.8f) * shrink * (0.75f + 0.5f * particleRandom()));
  endFlare->setScale(2 * widthFactor * shrink * (0.75f + 0.5f * particleRandom()));
  float p = static_cast<float>(std::clamp(t / LIFE, 0.0, 1.0));
  // Alpha falls slowly at first: halfway, at 0.1 s, it is 191 while the flares are already at half
  // size before flicker. It truncates to 0 just before LIFE, which ends the beam.
  uint32_t alpha = static_cast<uint32_t>(255.0f * (1.0f - p * p));
  color.setA(alpha);
  if (alpha == 0) bDead = 1;
  Renderable::tick(time, dt);
}

void LaserBeam::render() {
  Renderable::render();
  QovBase::render();
}
