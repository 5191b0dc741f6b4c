/*
 * Builds a ribbon of vertex pairs that follows a path, one vertex on each side, and writes it into
 * the quad's vertex buffer. Each call lays the whole ribbon again.
 */
#include "effects/Ladder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "engine/BezierPath.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

Ladder::Ladder() {
  pQuad = new Quad(EffectResources::texture("ladder"));
  pQuad->rebuild();
  bOwnsSkin = 1;
  setSkin(pQuad);
}

Ladder::~Ladder() = default;

void Ladder::layAlongPath(BezierPath* path, float length) {
  length = std::max(length, 0.0f);
  // A length of 30 gives 2 + 2 = 4 pairs, at 0, 12, 24 and 30; the last pair is cut to the exact
  // length.
  const int pairs = static_cast<int>(length / STEP) + 2;
  VertexBuffer& vb = pQuad->vertexBuffer;
  vb.resize(2 * pairs);
  Texture* texture = pQuad->texture;
  const float w = EffectResources::frame(texture, 0)->height;
  const float halfW = w * 0.5f;
  const float texWidth = static_cast<float>(texture->pixelWidth);
  const float texHeight = static_cast<float>(texture->pixelHeight);
  for (int i = 0; i < 2 * pairs; i++) {
    const float d = std::min(STEP * static_cast<float>(i / 2), length);
    float angle = 0.0f;
    Vec3 at;
    path->evaluate(at, d, &angle);
    const bool bEven = i % 2 == 0;
    const float side = angle + (bEven ? 1.0f : -1.0f) * std::numbers::pi_v<float> / 2;
    Vertex& v = vb.pVertexArray[i];
    v.x = at.x + halfW * std::cos(side);
    v.y = at.y + halfW * std::sin(side);
    v.z = at.z;
    v.diffuse = 0xFFFFFFFF;
    // u depends only on the distance from the start, so the picture stays in place as the length
    // grows.
    v.u = d / texWidth;
    v.v = bEven ? 0.0f : w / texHeight;
  }
  vb.update();
}
