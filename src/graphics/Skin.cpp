/*
 * Supplies the defaults for drawable shapes: a centred rectangle for hit tests and bounds,
 * coordinate mappings that change nothing, and an empty draw for derived skins to override.
 */
#include "graphics/Skin.h"

#include "graphics/Renderable.h"
#include "platform/d3dx/d3dx8.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Skin, QovBase, "Skin");

Skin::Skin() = default;

Skin::~Skin() = default;

D3DXMATRIX* Skin::applyOrigin(D3DXMATRIX* matrix) {
  matrix->_41 -= origin.x;
  matrix->_42 -= origin.y;
  matrix->_43 -= origin.z;
  return matrix;
}

// The upper edges are excluded, so skins that touch do not both claim a point on the shared edge.
bool Skin::isPointInside(float x, float y, float) {
  return -width / 2 <= x && x < width / 2 && -height / 2 <= y && y < height / 2;
}

void Skin::draw(Renderable*) {}

Vec3& Skin::getHalfExtent(Vec3& out) {
  out = Vec3(width * 0.5f, height * 0.5f, 0.0f);
  return out;
}

Vec3& Skin::localToModel(Vec3& out, const Vec3& in) { return out = in; }

Vec3& Skin::modelToLocal(Vec3& out, const Vec3& in) { return out = in; }

Vec3& Skin::thirdPoint(Vec3& out, const Vec3& in) { return out = in; }

Vec3& Skin::fourthPoint(Vec3& out, const Vec3& in) { return out = in; }

void Skin::setOrigin(int code) {
  if (code < 0 || code > 9) return;
  // Factors of the half size, by code: code 1 on a 100 by 40 skin gives the origin (-50, -20).
  static const float kFactors[10][2] = {{0, 0},  {-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {0, 0},  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  origin = Vec3(kFactors[code][0] * width / 2, kFactors[code][1] * height / 2, 0.0f);
}

void Skin::drawAt(float x, float y, float z, uint32_t color) {
  Renderable temporary;
  // Set before updateVisual so that no bounds are computed and culling cannot drop the object.
  // bOwnsSkin stays 0, so the temporary's destructor leaves this skin alive.
  temporary.bSkipVisibility = 1;
  temporary.pSkin = this;
  temporary.position = Vec3(x, y, z);
  temporary.updateVisual();
  temporary.color = color;
  temporary.render();
}
