/*
 * Joins a grid of quads into one centred picture. The cells array must be filled row by row before
 * buildGeometry, which places four vertices per cell; draw then relies on the same cell order.
 */
#include "graphics/MosaicTexture.h"

#include "graphics/Quad.h"
#include "graphics/Renderable.h"

MosaicTexture::MosaicTexture(int32_t cellsX, int32_t cellsY)
    : cellsX(cellsX), cellsY(cellsY), cellCount(cellsX * cellsY), cells(static_cast<size_t>(cellCount), nullptr) {
  vertexBuffer.resize(4 * cellCount);
}

MosaicTexture::~MosaicTexture() = default;

void MosaicTexture::buildGeometry() {
  if (cellCount <= 0) return;
  width = 0.0f;
  height = 0.0f;
  // The first row gives the total width and the first column the total height, so cells of a row
  // should share a height and cells of a column a width.
  for (int32_t col = 0; col < cellsX; col++) width += cells[col]->width;
  for (int32_t row = 0; row < cellsY; row++) height += cells[row * cellsX]->height;
  float y = height / 2;
  for (int32_t row = 0; row < cellsY; row++) {
    float x = -width / 2;
    for (int32_t col = 0; col < cellsX; col++) {
      int32_t i = row * cellsX + col;
      const Quad* q = cells[i];
      float w = q->width, h = q->height;
      Vertex* v = vertexBuffer.pVertexArray + 4 * i;
      v[0] = Vertex{x, y, 0.0f, 0xFFFFFFFF, q->u0, q->v0};
      v[1] = Vertex{x + w, y, 0.0f, 0xFFFFFFFF, q->u1, q->v0};
      v[2] = Vertex{x, y - h, 0.0f, 0xFFFFFFFF, q->u0, q->v1};
      v[3] = Vertex{x + w, y - h, 0.0f, 0xFFFFFFFF, q->u1, q->v1};
      x += w;
    }
    y -= cells[row * cellsX + cellsX - 1]->height;
  }
  vertexBuffer.update();
}

void MosaicTexture::draw(Renderable* owner) {
  vertexBuffer.setColor(owner->color, false);
  // Each cell may have its own texture, so each needs its own draw call.
  for (int32_t i = 0; i < cellCount; i++)
    vertexBuffer.draw(cells[i]->texture, VertexBuffer::TRIANGLESTRIP, 4 * i, 4);
}
