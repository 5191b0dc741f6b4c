/*
 * Shows part of another quad by moving its own edges between the source's vertices. setSource must
 * run before crop, which reads the stored source.
 */
#include "graphics/CroppedQuad.h"

#include <algorithm>

CroppedQuad::CroppedQuad() = default;

void CroppedQuad::setSource(Quad* quad) {
  source = quad;
  copyTextureRect(*quad);
  origin = Vec3(width / 2, 0.0f, 0.0f);
}

namespace {

float ratio(float cut, float width) { return width != 0.0f ? std::clamp(cut / width, 0.0f, 1.0f) : 0.0f; }

}  // namespace

void CroppedQuad::crop(float cutLeft, float cutRight) {
  const Vertex& s0 = source->vertexBuffer.pVertexArray[0];
  const Vertex& s1 = source->vertexBuffer.pVertexArray[1];
  float l = ratio(cutLeft, source->width), r = ratio(cutRight, source->width);
  Vertex* v = vertexBuffer.pVertexArray;
  // Position and texture coordinate share one ratio, so the picture is cut, not squeezed: 25 off a
  // width of 100 gives l = 0.25.
  float leftX = s0.x + (s1.x - s0.x) * l, leftU = s0.u + (s1.u - s0.u) * l;
  float rightX = s1.x + (s0.x - s1.x) * r, rightU = s1.u + (s0.u - s1.u) * r;
  v[0].x = v[2].x = leftX;
  v[0].u = v[2].u = leftU;
  v[1].x = v[3].x = rightX;
  v[1].u = v[3].u = rightU;
  vertexBuffer.update();
}
