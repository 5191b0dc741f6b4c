/*
 * Keeps a textured rectangle, centred on the local origin, in the skin's vertex buffer. The
 * rectangle is stored as texture fractions; rebuild turns them into a pixel size and setSize
 * writes and uploads the corners, so a direct change to u0, v0, u1 or v1 shows only after one of
 * these has run. The owner's colour is applied at draw time.
 */
#include "graphics/Quad.h"

#include <algorithm>
#include <cmath>

#include "graphics/Renderable.h"
#include "graphics/Texture.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Quad, Skin, "Quad");

Quad::Quad(Texture* texture, int32_t vertexCount) : texture(texture) { vertexBuffer.resize(vertexCount); }

Quad::~Quad() = default;

void Quad::draw(Renderable* owner) {
  vertexBuffer.setColor(owner->color, false);
  vertexBuffer.draw(texture, VertexBuffer::TRIANGLESTRIP, 0, -1);
}

void Quad::rebuild() {
  if (!texture) {
    setSize(width, height);
    return;
  }
  // Fractions times texture size give pixels: u from 0.25 to 0.75 on a 128-pixel texture is 64
  // wide. fabs keeps the height positive when v0 > v1.
  setSize((u1 - u0) * texture->pixelWidth, std::fabs(v0 - v1) * texture->pixelHeight);
}

float Quad::pixelU(float x) const { return (x - pixelUVOffset.x) / texture->pixelWidth; }

// y is negated because vertex y grows upwards and v downwards.
float Quad::pixelV(float y) const { return (-y - pixelUVOffset.y) / texture->pixelHeight; }

void Quad::setVertex(int32_t i, float x, float y, float u, float v) {
  // setSize asks for indices 0 to 3, so a derived quad with a two-vertex buffer relies on this
  // test.
  if (i >= vertexBuffer.vertices) return;
  if (bPixelUV && texture) {
    u = pixelU(x);
    v = pixelV(y);
  }
  vertexBuffer.pVertexArray[i] = Vertex{x, y, 0.0f, 0xFFFFFFFF, u, v};
}

void Quad::setSize(float w, float h) {
  width = w;
  height = h;
  setVertex(0, -w / 2, h / 2, u0, v0);
  setVertex(1, w / 2, h / 2, u1, v0);
  setVertex(2, -w / 2, -h / 2, u0, v1);
  setVertex(3, w / 2, -h / 2, u1, v1);
  vertexBuffer.update();
}

void Quad::setTextureRect(int32_t left, int32_t top, int32_t bottom, int32_t right) {
  pixelRect = PixelRect{left, top, bottom, right};
  u0 = static_cast<float>(left) / texture->pixelWidth;
  v0 = static_cast<float>(top) / texture->pixelHeight;
  u1 = static_cast<float>(right) / texture->pixelWidth;
  v1 = static_cast<float>(bottom) / texture->pixelHeight;
  rebuild();
}

void Quad::copyTextureRect(const Quad& source) {
  texture = source.texture;
  rebuild();
  u0 = source.u0;
  v0 = source.v0;
  u1 = source.u1;
  v1 = source.v1;
  pixelRect = source.pixelRect;
  rebuild();
}
