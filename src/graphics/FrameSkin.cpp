/*
 * Lays out a stretchable frame as a 4 x 4 grid of positions and texture coordinates and draws it
 * in strips. setBorders fixes the inner texture coordinates and, through rebuild, has setSize fill
 * the vertices; draw then applies the owner's colour and submits them.
 */
#include "graphics/FrameSkin.h"

#include <cmath>

#include "graphics/Quad.h"
#include "graphics/Renderable.h"
#include "graphics/Texture.h"

FrameSkin::FrameSkin(Quad* source) : source(source) { vertexBuffer.resize(24); }

void FrameSkin::setBorders(int32_t l, int32_t t, int32_t b, int32_t r) {
  left = l;
  top = t;
  bottom = b;
  right = r;
  const Texture* texture = source->texture;
  const PixelRect& rect = source->pixelRect;
  uLeft = static_cast<float>(rect.left + l) / texture->pixelWidth;
  vTop = static_cast<float>(rect.top + t) / texture->pixelHeight;
  uRight = static_cast<float>(rect.right - r) / texture->pixelWidth;
  vBottom = static_cast<float>(rect.bottom - b) / texture->pixelHeight;
  rebuild();
}

void FrameSkin::rebuild() {
  const Texture* texture = source->texture;
  setSize((source->u1 - source->u0) * texture->pixelWidth, std::fabs(source->v0 - source->v1) * texture->pixelHeight);
}

void FrameSkin::setSize(float w, float h) {
  if (h <= 0) h = source->height;
  width = w;
  height = h;
  // Width 100 with borders of 10 gives columns -50, -40, 40 and 50; a width below left + right
  // would make the inner columns cross.
  const float xs[4] = {-w / 2, -w / 2 + left, w / 2 - right, w / 2};
  const float us[4] = {source->u0, uLeft, uRight, source->u1};
  const float ys[4] = {h / 2, h / 2 - top, -h / 2 + bottom, -h / 2};
  const float vs[4] = {source->v0, vTop, vBottom, source->v1};
  Vertex* v = vertexBuffer.pVertexArray;
  // Strip k zigzags between grid rows k and k + 1, two vertices per column.
  for (int k = 0; k < 3; k++)
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 2; r++) *v++ = Vertex{xs[c], ys[k + r], 0.0f, 0xFFFFFFFF, us[c], vs[k + r]};
  vertexBuffer.update();
}

void FrameSkin::draw(Renderable* owner) {
  vertexBuffer.setColor(owner->color, false);
  // Without top and bottom borders the outer strips have no height, so vertices 8 to 15 suffice.
  if (top == 0 && bottom == 0) {
    vertexBuffer.draw(source->texture, VertexBuffer::TRIANGLESTRIP, 8, 8);
    return;
  }
  for (int32_t first = 0; first < 24; first += 8)
    vertexBuffer.draw(source->texture, VertexBuffer::TRIANGLESTRIP, first, 8);
}
