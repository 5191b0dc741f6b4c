/*
 * Computes the two-armed spiral afresh for each visible frame. tick moves value, render builds one
 * arm's strips on the stack and copies them into the vertex buffers, and drawArm draws those same
 * buffers twice at opposite angles. The buffers must be filled before drawArm, which uses them
 * without a test.
 */
#include "frontend/ScreenWipe.h"

#include <algorithm>
#include <cmath>

#include "engine/Qov.h"
#include "frontend/Global.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kClear = 0x00000000;

Vertex at(float radius, float c, float s, uint32_t color) { return Vertex{radius * c, radius * s, 0.0f, color, 0.0f, 0.0f}; }

void fill(VertexBuffer*& buffer, const Vertex* vertices) {
  if (!buffer) buffer = new VertexBuffer(ScreenWipe::STRIP_VERTICES);
  std::copy(vertices, vertices + ScreenWipe::STRIP_VERTICES, buffer->pVertexArray);
  buffer->update();
}
}  // namespace

ScreenWipe::ScreenWipe() { bSkipVisibility = 1; }

ScreenWipe::~ScreenWipe() {
  delete band;
  delete outerFeather;
  delete innerFeather;
}

void ScreenWipe::tick(double, double dt) {
  // min and max make value land exactly on target, which the test for exactly 0 in render relies
  // on.
  if (value < target)
    value = std::min(value + float(dt), target);
  else if (value > target)
    value = std::max(value - float(dt), target);
}

void ScreenWipe::buildArm(float value, float cornerDistance, Vertex* bandStrip, Vertex* outerStrip,
                          Vertex* innerStrip) {
  // Over the first half a winds the arm in; over the second half b thickens its inner end. At
  // value 0.25 the arm covers one of its two turns and tapers from 37.5 to 0; at 1 it is 150 thick
  // throughout.
  float a = std::clamp(value / 0.5f, 0.0f, 1.0f);
  float b = std::clamp(2.0f * value - 1.0f, 0.0f, 1.0f);
  float thickness = 150.0f * value;
  for (int i = 0; i < ARM_PAIRS; ++i) {
    float f = float(i) / float(ARM_PAIRS - 1);
    float theta = 4.0f * kPi - 4.0f * kPi * a * f;
    float w = thickness * (1.0f - f + f * b);
    float r = theta / (4.0f * kPi) * cornerDistance + w * (1.0f - f) * 0.5f;
    // Stops at the centre, so the band does not cross to the other side.
    float inner = std::max(r - w, 0.0f);
    // The feathers reach a quarter of the band's width beyond each edge: r = 300 and inner = 200
    // give 325 and 175.
    float outerEdge = inner + 1.25f * (r - inner);
    float innerEdge = r - 1.25f * (r - inner);
    float c = std::cos(theta), s = std::sin(theta);
    bandStrip[2 * i] = at(r, c, s, kOpaque);
    bandStrip[2 * i + 1] = at(inner, c, s, kOpaque);
    outerStrip[2 * i] = at(outerEdge, c, s, kClear);
    // Starts one unit inside the band, so no gap shows between the two.
    outerStrip[2 * i + 1] = at(r - 1.0f, c, s, kOpaque);
    innerStrip[2 * i] = at(inner + 1.0f, c, s, kOpaque);
    innerStrip[2 * i + 1] = at(innerEdge, c, s, kClear);
  }
}

void ScreenWipe::render() {
  if (value == 0.0f) return;
  QovGraphics* graphics = qov->pQovGraphics;
  int halfW = graphics->viewWidth / 2, halfH = graphics->viewHeight / 2;
  // Half the screen's diagonal: 800 x 600 gives 500.
  float cornerDistance = std::sqrt(float(halfW * halfW + halfH * halfH));
  Vertex strips[3][STRIP_VERTICES];
  buildArm(value, cornerDistance, strips[0], strips[1], strips[2]);
  fill(band, strips[0]);
  fill(outerFeather, strips[1]);
  fill(innerFeather, strips[2]);
  bool bFeathers = getDetailSetting() >= 1 && !graphics->bBrokenAlphaOp;
  drawArm(kPi / 4.0f, bFeathers);
  drawArm(5.0f * kPi / 4.0f, bFeathers);
}

void ScreenWipe::drawArm(float angle, bool bFeathers) {
  IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
  rotation.z = angle;
  updateVisual();
  Renderable::render();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  band->draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
  // Set before the early return, so blending is on again whichever way the method ends.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  if (!bFeathers) return;
  outerFeather->draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
  innerFeather->draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
}
