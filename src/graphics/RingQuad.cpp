/*
 * Bends a quad's texture into a closed ring of vertex pairs. setSource writes texture coordinates
 * and colour and collapses the ring to radius zero; buildRing then moves the positions alone, so
 * it can be called repeatedly to animate the radii.
 */
#include "graphics/RingQuad.h"

#include <algorithm>
#include <cmath>

RingQuad::RingQuad(int32_t segments) : Quad(nullptr, 2 * segments + 2), segments(segments) {}

void RingQuad::setSource(Quad* source, float uRepeat) {
  copyTextureRect(*source);
  for (int32_t i = 0; i <= segments; i++) {
    Vertex* pair = vertexBuffer.pVertexArray + 2 * i;
    // Four segments with uRepeat 2 give u = 0, 0.5, 1, 1.5 and 2.
    pair[0].u = pair[1].u = segments > 0 ? static_cast<float>(i) / segments * uRepeat : 0.0f;
    pair[0].v = v0;
    pair[1].v = v1;
    pair[0].diffuse = pair[1].diffuse = 0xFFFFFFFF;
  }
  buildRing(0.0f, 0.0f);
}

void RingQuad::buildRing(float r0, float r1) {
  width = height = 2 * std::max(r0, r1);
  Vertex* v = vertexBuffer.pVertexArray;
  for (int32_t i = 0; i < segments; i++) {
    float a = 6.2831855f * i / segments;
    v[2 * i].x = std::cos(a) * r0;
    v[2 * i].y = std::sin(a) * r0;
    v[2 * i + 1].x = std::cos(a) * r1;
    v[2 * i + 1].y = std::sin(a) * r1;
    v[2 * i].z = v[2 * i + 1].z = 0.0f;
  }
  // The last pair copies the first pair's position, closing the ring without a rounding gap, yet
  // keeps its own u.
  for (int k = 0; k < 2; k++) {
    v[2 * segments + k].x = v[k].x;
    v[2 * segments + k].y = v[k].y;
    v[2 * segments + k].z = 0.0f;
  }
  vertexBuffer.update();
}
