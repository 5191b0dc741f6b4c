#pragma once
// The shape a Renderable draws: geometry around its local origin in an embedded vertex buffer,
// a width, a height and an origin offset placed at the owner's position.
#include "engine/QovBase.h"
#include "engine/Vec3.h"
#include "graphics/VertexBuffer.h"

class Renderable;
struct D3DXMATRIX;

class Skin : public QovBase {
  QOV_DECLARE_CLASS(Skin)
public:
  Skin();
  ~Skin() override;

  // Subtracts origin from the matrix's translation row.
  virtual D3DXMATRIX* applyOrigin(D3DXMATRIX* matrix);
  // -w/2 <= x < w/2 and -h/2 <= y < h/2.
  virtual bool isPointInside(float x, float y, float z);
  virtual void draw(Renderable* owner);
  virtual Vec3& getHalfExtent(Vec3& out);
  virtual Vec3& localToModel(Vec3& out, const Vec3& in);
  virtual Vec3& modelToLocal(Vec3& out, const Vec3& in);
  virtual Vec3& thirdPoint(Vec3& out, const Vec3& in);
  virtual Vec3& fourthPoint(Vec3& out, const Vec3& in);

  // Keypad-style origin (0/5 centre, 1 bottom left ... 9 top right) from the current size.
  void setOrigin(int code);
  // Draws once through a temporary Renderable at (x, y, z) in the colour.
  void drawAt(float x, float y, float z, uint32_t color);

  Vec3 origin;
  VertexBuffer vertexBuffer;
  float width = 0.0f;
  float height = 0.0f;
};
