#include "engine/Context.h"

#include "engine/Qov.h"
#include "graphics/QovGraphics.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Context, QovBase, "Context");

Context::Context() = default;

Context::~Context() = default;

void Context::advanceClock() {
  double step = qov->getFrameDelta();
  dt = step > qov->maxFrameDuration ? qov->maxFrameDuration : step;
  dt *= timeScale;
  time += dt;
  if (duration != 0.0 && time > duration) bDone = 1;
}

void Context::tick(double, double) {
  if (background) background->tick(time, dt);
  Context* previous = qov->currentContext;
  qov->currentContext = this;
  advanceClock();
  tickContents(time, dt);
  qov->currentContext = previous;
  if (foreground) foreground->tick(time, dt);
}

void Context::render() {
  if (background) background->render();
  Context* previous = qov->currentContext;
  qov->currentContext = this;
  IDirect3DDevice8* device = qov->pQovGraphics ? qov->pQovGraphics->dxDevice : nullptr;
  if (clearColor != 0 && device) device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
  renderContents();
  qov->currentContext = previous;
  if (foreground) foreground->render();
}

void Context::frameTick(double time, double dt) { tick(time, dt); }

void Context::frameRender() { render(); }

void Context::onEnter(bool) {}

void Context::onExit(bool) {}

void Context::tickContents(double time, double dt) { QovBase::tick(time, dt); }

void Context::renderContents() { QovBase::render(); }
