#include "input/QovInput.h"

#include <cstring>

#include "engine/Qov.h"
#include "graphics/QovGraphics.h"

QovInput::QovInput() = default;
QovInput::~QovInput() = default;

void QovInput::resetMouse() {
  float width = qov && qov->pQovGraphics ? float(qov->pQovGraphics->viewWidth) : 800.0f;
  float height = qov && qov->pQovGraphics ? float(qov->pQovGraphics->viewHeight) : 600.0f;
  mouse = Vec3(width / 2, height / 2, 0.0f);
  mouseMinX = mouseMinY = 0.0f;
  mouseMaxX = width;
  mouseMaxY = height;
}

void QovInput::update() { std::memcpy(prevKeys, keys, sizeof(keys)); }

void QovInput::setMouseAcquired(bool acquire, float x, float y, float) {
  if (acquire == bMouseAcquired) return;
  bMouseAcquired = acquire;
  if (!acquire || !qov || !qov->pQovGraphics) return;
  const QovGraphics& g = *qov->pQovGraphics;
  float scaleX = g.screenWidth > 0 ? float(g.viewWidth) / float(g.screenWidth) : 1.0f;
  float scaleY = g.screenHeight > 0 ? float(g.viewHeight) / float(g.screenHeight) : 1.0f;
  mouse = Vec3(x * scaleX, float(g.viewHeight) - y * scaleY, 0.0f);
}

bool QovInput::isKeyHit(int key, const QovInput* input) {
  if (!input || key < 0 || key >= KEY_COUNT) return false;
  return (input->keys[key] & 0x80) && !(input->prevKeys[key] & 0x80);
}

int QovInput::key2ascii(int) { return 0; }
