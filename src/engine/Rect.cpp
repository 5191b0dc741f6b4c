/*
 * Draws the rectangle from flat-coloured vertices; each call fills and updates its own buffer,
 * then resets the world transform before drawing.
 */
#include "engine/Rect.h"

#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"

void Rect::drawFilled(uint32_t color) const {
  VertexBuffer vb(4);
  // The strip forms triangles from corners 0-1-2 and 1-2-3, so the order must zigzag to cover the
  // whole area.
  const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (int i = 0; i < 4; i++) vb.pVertexArray[i] = Vertex{corners[i][0], corners[i][1], 0.0f, color, 0.0f, 0.0f};
  vb.update();
  qov->pQovGraphics->resetWorldTransform();
  // Untextured draws take no debug passes.
  vb.draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
}

void Rect::drawOutline(uint32_t color) const {
  VertexBuffer vb(5);
  // The first corner comes again at the end because a line strip does not close itself.
  const float corners[5][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  for (int i = 0; i < 5; i++) vb.pVertexArray[i] = Vertex{corners[i][0], corners[i][1], 0.0f, color, 0.0f, 0.0f};
  vb.update();
  qov->pQovGraphics->resetWorldTransform();
  vb.draw(nullptr, VertexBuffer::LINESTRIP, 0, -1);
}
