/*
 * Runs a scene between an optional background and foreground. tick advances the context's own
 * clock, then passes it to the camera and the contents, with the pointer updated between them. The
 * destructor deletes the camera but not the background or foreground.
 */
#include "engine/Context.h"

#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_CREATABLE_CLASS(Context, QovBase, "Context");

Context::Context() : camera(new Camera) {}

Context::~Context() { delete camera; }

void Context::advanceClock() {
  double step = qov->getFrameDelta();
  // Clamped before scaling: a 0.5 s step with a 0.1 s maximum and timeScale 2 gives dt 0.2.
  dt = step > qov->maxFrameDuration ? qov->maxFrameDuration : step;
  dt *= timeScale;
  time += dt;
  if (duration != 0.0 && time > duration) bDone = 1;
}

void Context::tick(double, double) {
  if (background) background->tick(time, dt);
  // Put back after the contents, so a context ticked inside another hands the role back to the
  // outer one.
  Context* previous = qov->currentContext;
  qov->currentContext = this;
  advanceClock();
  if (camera) {
    camera->tick(time, dt);
    updatePointer();
  }
  tickContents(time, dt);
  if (camera) camera->update(time, dt);
  qov->currentContext = previous;
  if (foreground) foreground->tick(time, dt);
}

void Context::render() {
  if (background) background->render();
  Context* previous = qov->currentContext;
  qov->currentContext = this;
  IDirect3DDevice8* device = qov->pQovGraphics ? qov->pQovGraphics->dxDevice : nullptr;
  // A clearColor of 0 skips the clear and keeps what the background drew.
  if (clearColor != 0 && device) device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
  D3DMATRIX view = {};
  // Saved so that a view set by the camera or contents is undone before the foreground draws.
  if (device) device->GetTransform(D3DTS_VIEW, &view);
  if (camera) camera->render();
  renderContents();
  if (device) device->SetTransform(D3DTS_VIEW, &view);
  qov->currentContext = previous;
  if (foreground) foreground->render();
}

void Context::frameTick(double time, double dt) { tick(time, dt); }

void Context::frameRender() { render(); }

void Context::onEnter(bool) {}

void Context::onExit(bool) {}

void Context::tickContents(double time, double dt) { QovBase::tick(time, dt); }

void Context::renderContents() { QovBase::render(); }

void Context::updatePointer() {
  prevPointer = pointer;
  Vec3 screen = qov->input ? qov->input->pointer : Vec3();
  camera->screenToWorld(pointer, screen.x, screen.y, 0.0f);
  pointerDelta = pointer - prevPointer;
}
