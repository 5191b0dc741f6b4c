/*
 * Turns position, rotation, scale, stretch and the skin's origin into a world matrix, then derives
 * the bounding circle and, on request, the inverse matrix from it. The setters store a value and
 * call updateVisual, which must also follow a direct write to a field, as culling, collision and
 * drawing read just the derived results. Rendering culls the circle against the camera, sets the
 * texture stages from the colour and hands over to the skin.
 */
#include "graphics/Renderable.h"

#include <cmath>

#include "engine/Context.h"
#include "engine/Camera.h"
#include "engine/ErrorManager.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyFloat.h"
#include "engine/PropertyPointer.h"
#include "engine/PropertyUColor.h"
#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "graphics/Skin.h"
#include "graphics/VertexBuffer.h"
#include "input/PointerDispatcher.h"
#include "net/Packet.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Renderable, QovBase, "Renderable");

namespace {

const Vec3 kOne{1.0f, 1.0f, 1.0f};

// Computes m = m * by. With Direct3D's row vectors, the step multiplied in last is the one applied
// last to a point.
void multiplyInPlace(D3DXMATRIX* m, const D3DXMATRIX& by) {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, m, &by);
  *m = product;
}

void addVectorProperty(PropertyContainer* container, const char* name, Vec3& v) {
  auto* group = new PropertyContainer(name, 0);
  group->add(new PropertyFloat("x", 0, &v.x));
  group->add(new PropertyFloat("y", 0, &v.y));
  group->add(new PropertyFloat("z", 0, &v.z));
  container->add(group);
}

// Halves the alpha and clears the colour bits, so the caller can OR in its own: 0xFF123456 gives
// 0x7F000000.
uint32_t halfAlpha(uint32_t color) { return ((color >> 24) / 2) << 24; }

}  // namespace

Renderable::Renderable() {
  D3DXMatrixIdentity(&xform);
  D3DXMatrixIdentity(&invXform);
  D3DXMatrixIdentity(&preXform);
  D3DXMatrixIdentity(&postXform);
}

Renderable::~Renderable() {
  // Skins can be shared between objects, so one is destroyed here only when bOwnsSkin marks it as
  // this object's own.
  if (bOwnsSkin && pSkin) pSkin->destroy();
}

void Renderable::addPropertiesTo(PropertyContainer* container) {
  QovBase::addPropertiesTo(container);
  container->add(new PropertyFloat("collisionSensitivity", 0, &collisionSensitivity));
  addVectorProperty(container, "position", position);
  addVectorProperty(container, "rotation", rotation);
  addVectorProperty(container, "scale", scale);
  container->add(new PropertyUColor("color", 0, &color));
  container->add(new PropertyPointer("pSkin", 0, &pSkin, &Skin::classRecord));
}

void Renderable::netSerialize(Packet& packet) {
  QovBase::netSerialize(packet);
  // Reading a packet can change the fields behind the matrix and bounds, so these are derived
  // again; writing leaves them valid.
  if (!packet.bWriting) updateVisual();
}

bool Renderable::isUnderPointer() {
  // The hit test needs the inverse matrix, so an object that does not keep one is never under the
  // pointer.
  if (bSkipVisibility || !bHasInvXform) return false;
  const Vec3& p = findContext()->pointer;
  return isPointInsideSkin(p.x, p.y, p.z);
}

// ---- transform and bounds

void Renderable::updateVisual() {
  qov->frameStats[Qov::STAT_VISUAL_UPDATES]++;
  lastUpdateFrame = qov->frameNumber;
  calcXform();
  calcBounds();
}

// A point passes through preXform, the skin's origin shift, the local transform and postXform, in
// that order. The origin comes off before scale and rotation, so these pivot on it and it lands on
// position.
void Renderable::calcXform() {
  xform = preXform;
  if (pSkin) pSkin->applyOrigin(&xform);
  applyLocalXform(&xform);
  multiplyInPlace(&xform, postXform);
  // Inversion is done only for objects that ask for it. After bHasInvXform is switched on,
  // invXform is stale until the next updateVisual.
  if (!bHasInvXform) return;
  qov->frameStats[Qov::STAT_INVERSE_TRANSFORMS]++;
  if (!D3DXMatrixInverse(&invXform, nullptr, &xform))
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Matrix inversion failed.",
                        "Renderable::calcXform", "Renderable", __LINE__);
}

D3DXMATRIX* Renderable::applyLocalXform(D3DXMATRIX* m) {
  D3DXMATRIX step;
  // Factors that would be the identity are skipped to save matrix products.
  if (scale != kOne) multiplyInPlace(m, *D3DXMatrixScaling(&step, scale.x, scale.y, scale.z));
  if (rotation != Vec3())
    multiplyInPlace(m, *D3DXMatrixRotationYawPitchRoll(&step, rotation.y, rotation.x, rotation.z));
  // Stretch follows rotation and so works along the outer axes, while scale works along the skin's
  // own. After a quarter turn about z, scale (2,1,1) lengthens the object along y, but stretch
  // (2,1,1) widens it along x.
  if (stretch != kOne) multiplyInPlace(m, *D3DXMatrixScaling(&step, stretch.x, stretch.y, stretch.z));
  m->_41 += position.x;
  m->_42 += position.y;
  m->_43 += position.z;
  return m;
}

// The radius is the distance from the transformed local origin to the transformed half-extent
// corner: an unscaled 6 by 8 skin has the corner (3, 4) and so radius 5. Without a skin the radius
// keeps its former value.
void Renderable::calcBounds() {
  if (bSkipVisibility) return;
  local2world(worldCentre, Vec3());
  if (!pSkin) return;
  Vec3 half, corner;
  pSkin->getHalfExtent(half);
  half.transformCoord(corner, &xform._11);
  radius = (corner - worldCentre).length();
}

void Renderable::calcVisibility() {
  Camera* camera = qov->currentContext ? qov->currentContext->camera : nullptr;
  // With no camera to test against, or with culling switched off, the object counts as visible.
  if (bSkipVisibility || !camera) {
    bVisible = 1;
    return;
  }
  // The view is taken to be as wide to either side as the object is deep, with the height scaled
  // by a. At depth 320 and a = 0.75 it reaches 320 sideways and 240 up and down from lookAt; a
  // circle that overlaps this box is visible.
  float d = worldCentre.z - camera->eye.z;
  float a = qov->pQovGraphics->aspectRatio;
  float cx = camera->lookAt.x, cy = camera->lookAt.y;
  bVisible = worldCentre.x + radius >= cx - d && worldCentre.x - radius <= cx + d &&
             worldCentre.y + radius >= cy - d * a && worldCentre.y - radius <= cy + d * a;
}

Vec3& Renderable::local2world(Vec3& out, const Vec3& in) {
  Vec3 model = in;
  if (pSkin) pSkin->localToModel(model, in);
  return model.transformCoord(out, &xform._11);
}

Vec3& Renderable::world2local(Vec3& out, const Vec3& in) {
  // invXform is computed only while bHasInvXform is set, so callers must check or set that first.
  QOV_ASSERT(bHasInvXform);
  Vec3 model;
  in.transformCoord(model, &invXform._11);
  if (pSkin) return pSkin->modelToLocal(out, model);
  return out = model;
}

// ---- hit tests

bool Renderable::isPointInsideSkin(float x, float y, float z) {
  if (!pSkin) return false;
  Vec3 local;
  world2local(local, Vec3(x, y, z));
  return pSkin->isPointInside(local.x, local.y, local.z);
}

bool Renderable::isPointInsideBounds(float x, float y, float z) {
  QOV_ASSERT(!bSkipVisibility);
  return worldCentre.isWithin(Vec3(x, y, z), radius);
}

bool Renderable::isPointInsideCollisionBounds(float x, float y, float z) {
  QOV_ASSERT(!bSkipVisibility);
  return worldCentre.isWithin(Vec3(x, y, z), collisionSensitivity * radius);
}

bool Renderable::collide(Renderable* other) {
  QOV_ASSERT(!bSkipVisibility && !other->bSkipVisibility);
  qov->frameStats[Qov::STAT_COLLISION_TESTS]++;
  // Each radius is scaled by its own object's sensitivity: 10 at 0.5 and 20 at 1.0 give a
  // threshold of 25.
  float threshold = other->collisionSensitivity * other->radius + radius * collisionSensitivity;
  return worldCentre.isWithin(other->worldCentre, threshold);
}

// ---- setters

void Renderable::setScale(float s) {
  scale.x = scale.y = s;
  updateVisual();
}

void Renderable::setStretch(float x, float y, float z) {
  stretch = Vec3(x, y, z);
  updateVisual();
}

void Renderable::setStretch(float s) {
  stretch.x = stretch.y = s;
  updateVisual();
}

void Renderable::setPreXform(const D3DXMATRIX* m) {
  preXform = *m;
  updateVisual();
}

void Renderable::setPostXform(const D3DXMATRIX* m) {
  postXform = *m;
  updateVisual();
}

void Renderable::setPosition(float x, float y, float z) {
  position = Vec3(x, y, z);
  updateVisual();
}

void Renderable::setSkin(Skin* skin) {
  // Setting the same skin again does no work, so a skin resized in place needs a call to
  // updateVisual to refresh the bounds.
  if (skin == pSkin) return;
  pSkin = skin;
  updateVisual();
}

// Changes several parts for the price of one update. A null skin means "keep", so removing the
// skin takes setSkin.
void Renderable::setTransform(Skin* skin, const Vec3* pos, const Vec3* rot, const Vec3* scl) {
  if (skin) pSkin = skin;
  if (pos) position = *pos;
  if (rot) rotation = *rot;
  if (scl) scale = *scl;
  updateVisual();
}

// ---- drawing

void Renderable::setColorStates() {
  QovGraphics* graphics = qov->pQovGraphics;
  if (graphics->bAlphaCapture) return;
  uint32_t c = color;
  // Modulating by full white or full alpha changes nothing, so the stage then passes its first
  // argument through. Colour and alpha are decided apart: 0x80FFFFFF selects for colour and
  // modulates for alpha.
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_COLOROP,
                                           (c & 0xFFFFFF) == 0xFFFFFF ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_ALPHAOP,
                                           (c >> 24) == 0xFF ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
}

void Renderable::render() {
  if (bHidden) return;
  calcVisibility();
  qov->frameStats[Qov::STAT_RENDERABLES_CONSIDERED]++;
  if (!bVisible) return;
  qov->frameStats[Qov::STAT_RENDERABLES_DRAWN]++;
  setColorStates();
  // The highlight adds bits for this object alone; restoring the level at the end keeps them from
  // the next one drawn.
  int savedDebugLevel = qov->debugLevel;
  applyDebugHighlight();
  qov->pQovGraphics->dxDevice->SetTransform(D3DTS_WORLD, &xform);
  if (pSkin) pSkin->draw(this);
  if (!bSkipVisibility) drawDebugCircles();
  qov->debugLevel = savedDebugLevel;
}

void Renderable::applyDebugHighlight() {
  // Bit 0x80 makes objects updated in the current frame gain bit 0x40.
  if ((qov->debugLevel & 0x80) && lastUpdateFrame == qov->frameNumber) qov->debugLevel |= 0x40;
  PointerDispatcher* dispatcher = qov->pointerDispatcher;
  if (qov->bDebugLocked || !dispatcher) return;
  if (dispatcher->underPointer.get() == this) qov->debugLevel |= 0x10 | 0x40;
  if (dispatcher->hovered.get() == this) qov->debugLevel |= 0x08;
}

void Renderable::drawDebugCircles() {
  int level = qov->debugLevel;
  if (!(level & 0x30)) return;
  // The circle points are already in world coordinates, so the object's own matrix must not be
  // applied to them again.
  qov->pQovGraphics->resetWorldTransform();
  uint32_t c = color;
  // A line list joins vertices in pairs, so 64 points make 32 dashes. The from offset turns the
  // pattern by one step, which puts one circle's dashes beside the other's gaps when the radii are
  // equal.
  auto circle = [&](VertexBuffer& vb, int32_t first, int from, float r, uint32_t argb) {
    for (int i = 0; i < 64; i++) {
      float angle = (i + from) * 6.28f / 64;
      vb.pVertexArray[first + i] =
          Vertex{worldCentre.x + std::cos(angle) * r, worldCentre.y + std::sin(angle) * r, position.z, argb, 0, 0};
    }
  };
  if (level & 0x10) {
    VertexBuffer vb(64);
    circle(vb, 0, 1, collisionSensitivity * radius, halfAlpha(c) | 0xFF0000);
    vb.update();
    vb.draw(nullptr, VertexBuffer::LINELIST, 0, -1);
  }
  if (level & 0x20) {
    // 64 circle points plus four ends for the two strokes of a cross at position.
    VertexBuffer vb(68);
    circle(vb, 0, 0, radius, halfAlpha(c) | (c & 0xFFFFFF));
    const float px = position.x, py = position.y, pz = position.z;
    const float cross[4][2] = {{px - 3, py - 3}, {px + 3, py + 3}, {px - 3, py + 3}, {px + 3, py - 3}};
    for (int i = 0; i < 4; i++) vb.pVertexArray[64 + i] = Vertex{cross[i][0], cross[i][1], pz, 0x80FFFFFF, 0, 0};
    vb.update();
    vb.draw(nullptr, VertexBuffer::LINELIST, 0, -1);
  }
}
