#pragma once
// The engine's drawable object: position, rotation, scale, stretch and optional pre/post
// matrices give a world transform (and its inverse on request), a bounding circle for culling
// and collision, and a skin drawn in a colour.
#include <cstdint>

#include "engine/QovBase.h"
#include "engine/Vec3.h"
#include "graphics/UColor.h"
#include "platform/d3dx/d3dx8.h"

class Skin;

class Renderable : public QovBase {
  QOV_DECLARE_CLASS(Renderable)
public:
  Renderable();
  ~Renderable() override;

  void render() override;
  bool isUnderPointer() override;
  void netSerialize(Packet& packet) override;
  void addPropertiesTo(PropertyContainer* container) override;

  virtual void setColorStates();
  virtual D3DXMATRIX* applyLocalXform(D3DXMATRIX* m);
  virtual void calcXform();
  virtual void calcBounds();
  virtual void calcVisibility();
  virtual bool isPointInsideSkin(float x, float y, float z);
  virtual bool isPointInsideBounds(float x, float y, float z);
  virtual bool isPointInsideCollisionBounds(float x, float y, float z);
  virtual bool collide(Renderable* other);
  virtual Vec3& local2world(Vec3& out, const Vec3& in);
  virtual Vec3& world2local(Vec3& out, const Vec3& in);
  virtual void updateVisual();
  virtual void setScale(float s);
  virtual void setStretch(float x, float y, float z);
  virtual Vec3* getStretch() { return &stretch; }
  virtual void setStretch(float s);
  virtual void setPreXform(const D3DXMATRIX* m);
  virtual void setPostXform(const D3DXMATRIX* m);

  void setPosition(float x, float y, float z);
  void setSkin(Skin* skin);
  // Null arguments keep the current value.
  void setTransform(Skin* skin, const Vec3* pos, const Vec3* rot, const Vec3* scl);

  D3DXMATRIX xform;
  D3DXMATRIX invXform;
  Vec3 worldCentre;
  UColor color = 0xFFFFFFFF;
  float radius = 0.0f;
  float collisionSensitivity = 1.0f;
  uint8_t bHidden = 0;
  uint8_t bOwnsSkin = 0;
  uint8_t bHasInvXform = 0;
  D3DXMATRIX preXform;
  D3DXMATRIX postXform;
  Skin* pSkin = nullptr;
  Vec3 position;
  Vec3 rotation;
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 stretch{1.0f, 1.0f, 1.0f};
  int32_t lastUpdateFrame = -1;

private:
  void applyDebugHighlight();
  void drawDebugCircles();
};
