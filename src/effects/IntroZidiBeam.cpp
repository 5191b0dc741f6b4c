/*
 * Stretches a textured strip between two points and puts a flare at each. setEnds fixes length,
 * widths and rotation; tick then scrolls the texture and rebuilds the strip from those stored
 * values, so setEnds has to run before there is a beam to see.
 */
#include "effects/IntroZidiBeam.h"

#include <cmath>

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"
#include "graphics/StripQuad.h"

namespace {

constexpr int SEGMENTS = 8;
constexpr double TILE = 256.0;

}  // namespace

IntroZidiBeam::IntroZidiBeam() {
  strip = new StripQuad(SEGMENTS);
  strip->setSource(EffectResources::quad("taperBeamZidi:0"));
  strip->bPixelUV = 1;
  bOwnsSkin = 1;
  setSkin(strip);
  startFlare = new Renderable;
  startFlare->setSkin(EffectResources::skin("flareSmall:3"));
  endFlare = new Renderable;
  endFlare->setSkin(startFlare->pSkin);
  appendChild(startFlare);
  appendChild(endFlare);
}

IntroZidiBeam::~IntroZidiBeam() = default;

void IntroZidiBeam::setEnds(float ax, float ay, float az, float bx, float by, float bz) {
  const Vec3 a(ax, ay, az), b(bx, by, bz);
  const Vec3 d = b - a;
  length = d.length();
  // widthScale is read here for the strip but in each tick for the flares, so a change reaches the
  // strip only at the next setEnds.
  endWidth = 16.0f * widthScale;
  middleWidth = 2.0f * endWidth;
  strip->buildBulge(length, endWidth, middleWidth);
  position = Vec3((ax + bx) / 2, (ay + by) / 2, (az + bz) / 2);
  updateVisual();
  rotation.z = std::atan2(d.y, d.x);
  updateVisual();
  startFlare->setPosition(ax, ay, az);
  endFlare->setPosition(bx, by, bz);
}

void IntroZidiBeam::tick(double, double dt) {
  // Wrapping at the tile size keeps the offset small; at 256 per second the texture repeats once a
  // second.
  strip->pixelUVOffset.x = static_cast<float>(std::fmod(strip->pixelUVOffset.x + scrollSpeed * dt, TILE));
  strip->buildBulge(length, endWidth, middleWidth);
  for (Renderable* flare : {startFlare, endFlare}) flare->setScale((0.75f + 0.5f * PropFrames::randomFraction()) * widthScale);
}

void IntroZidiBeam::render() {
  Renderable::render();
  QovBase::render();
}
