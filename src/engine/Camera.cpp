/*
 * Derives snapped copies of the eye and look-at points and builds the view from them. Moving
 * either point affects the drawn view only after the next tick, since render reads the copies. The
 * conversions between screen and world share one frame, so they are inverses of each other.
 */
#include "engine/Camera.h"

#include <cmath>

#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "platform/d3dx/d3dx8.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Camera, QovBase, "Camera");

namespace {

// Without a graphics service (tools, headless tests) the defaults of a fresh one apply.
const QovGraphics::Alignment& texelAlignment() {
  static const QovGraphics::Alignment kDefault = {0.5f, -0.5f, 0.0f};
  return qov->pQovGraphics ? qov->pQovGraphics->texelAlignment : kDefault;
}

float halfViewWidth() { return (qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800) * 0.5f; }

float aspectRatio() { return qov->pQovGraphics ? qov->pQovGraphics->aspectRatio : 0.75f; }

// Truncates toward zero, then shifts: with the default alignment, x = 12.7 becomes 12.5 and y =
// 12.7 becomes 11.5. Depth is not snapped.
Vec3 snap(const Vec3& v) {
  const QovGraphics::Alignment& a = texelAlignment();
  return Vec3(std::trunc(v.x) + a.x, std::trunc(v.y) + a.y, v.z);
}

}  // namespace

Camera::Camera() {
  // For a view 800 wide the eye sits at z = -400, where one world unit at z = 0 covers one pixel.
  eye.z = -halfViewWidth();
  // Fills the snapped points so that render works before the first regular tick.
  Camera::tick(0.0, 0.0);
}

Camera::~Camera() = default;

void Camera::tick(double, double) {
  snappedEye = snap(eye);
  snappedLookAt = snap(lookAt);
}

void Camera::render() {
  D3DXVECTOR3 from(snappedEye.x, snappedEye.y, snappedEye.z);
  D3DXVECTOR3 to(snappedLookAt.x, snappedLookAt.y, snappedLookAt.z);
  // Roll 0 gives (0, 1, 0), so y points up on screen.
  D3DXVECTOR3 up(std::sin(roll), std::cos(roll), 0.0f);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &from, &to, &up);
  if (qov->pQovGraphics && qov->pQovGraphics->dxDevice) qov->pQovGraphics->dxDevice->SetTransform(D3DTS_VIEW, &view);
}

void Camera::update(double, double) {}

Vec3 Camera::texelOffset() {
  const QovGraphics::Alignment& a = texelAlignment();
  return Vec3(a.x, a.y, 0.0f);
}

Rect& Camera::getViewRect(Rect& out, float z) const {
  // Half the visible width equals the distance from the eye: 400 units away at aspect 0.75, the
  // view spans 800 by 600.
  float d = z - eye.z, a = aspectRatio();
  out = Rect{lookAt.x - d, lookAt.y + d * a, lookAt.x + d, lookAt.y - d * a};
  return out;
}

// With the eye at z = -400, the look-at at z = 0 and a width of 800, k is 1 at z = 0, and screen
// point (400, 300) falls on the look-at point. At the snapped eye's own depth k is 0, so
// worldToScreen needs another z.
void Camera::screenFrame(float z, float& left, float& bottom, float& k) const {
  float d = snappedLookAt.z - eye.z, a = aspectRatio();
  left = lookAt.x - d;
  bottom = lookAt.y - d * a;
  k = (z - snappedEye.z) / halfViewWidth();
}

Vec3& Camera::screenToWorld(Vec3& out, float x, float y, float z) const {
  float left, bottom, k;
  screenFrame(z, left, bottom, k);
  out = Vec3(left + x * k, bottom + y * k, z);
  return out;
}

Vec3& Camera::worldToScreen(Vec3& out, float x, float y, float z) const {
  float left, bottom, k;
  screenFrame(z, left, bottom, k);
  out = Vec3((x - left) / k, (y - bottom) / k, z);
  return out;
}
