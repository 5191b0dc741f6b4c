/*
 * Builds a band of vertex pairs from +length/2 to -length/2, with a function giving the half-width
 * along the way. Call setSource first: it sets v and colour, which the build methods leave alone,
 * and its rebuild overwrites the leading vertices and the size.
 */
#include "graphics/StripQuad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

StripQuad::StripQuad(int32_t segments) : Quad(nullptr, 2 * segments), segments(segments) {}

void StripQuad::setSource(Quad* source) {
  copyTextureRect(*source);
  for (int32_t i = 0; i < segments; i++) {
    vertexBuffer.pVertexArray[2 * i].v = v0;
    vertexBuffer.pVertexArray[2 * i + 1].v = v1;
    vertexBuffer.pVertexArray[2 * i].diffuse = vertexBuffer.pVertexArray[2 * i + 1].diffuse = 0xFFFFFFFF;
  }
}

template <class F>
void StripQuad::buildStrip(float length, float maxWidth, F halfWidth) {
  width = length;
  height = maxWidth;
  if (segments >= 1) {
    // One segment has a single pair: it stands at t = 0.
    float steps = segments > 1 ? static_cast<float>(segments - 1) : 1.0f;
    for (int32_t i = 0; i < segments; i++) {
      float t = i / steps;
      // With length 100 and five pairs, i = 1 gives t = 0.25 and x = 25.
      float x = length / 2 - length * t, y = halfWidth(t);
      // t starts at the right end, so u runs from u1 back to u0.
      float u = u1 + (u0 - u1) * t;
      if (bPixelUV && texture) u = pixelU(x);
      Vertex* pair = vertexBuffer.pVertexArray + 2 * i;
      pair[0].x = pair[1].x = x;
      pair[0].y = y;
      pair[1].y = -y;
      pair[0].z = pair[1].z = 0.0f;
      pair[0].u = pair[1].u = u;
    }
  }
  vertexBuffer.update();
}

void StripQuad::buildTaper(float length, float w0, float w1) {
  buildStrip(length, std::max(w0, w1), [&](float t) { return w1 / 2 + (w0 / 2 - w1 / 2) * t; });
}

void StripQuad::buildBulge(float length, float wEnd, float wMiddle) {
  buildStrip(length, std::max(wEnd, wMiddle), [&](float t) {
    // The sine is 0 at both ends and 1 halfway: widths 4 and 10 give half-widths of 2 and 5.
    return wEnd / 2 + (wMiddle / 2 - wEnd / 2) * std::sin(std::numbers::pi_v<float> * t);
  });
}
