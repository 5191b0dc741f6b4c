/*
 * Draws the pointer at the current context's position and animates it with the mouse buttons. tick
 * raises pressLevel while a button is held and lowers it at the same rate after release, so the
 * frames run forwards and then backwards.
 */
#include "frontend/MousePointer.h"

#include <algorithm>

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "input/QovInput.h"

namespace {
constexpr float kPressRate = 8.0f;
}

MousePointer::MousePointer() {
  texture = static_cast<Texture*>(qov->resourceManager->find("mousePointer"));
  QOV_ASSERT(!texture->frames.empty());
  setSkin(texture->frames[0]);
}

MousePointer::~MousePointer() = default;

void MousePointer::tick(double, double dt) {
  if (Context* context = qov->currentContext) setPosition(context->pointer.x, context->pointer.y, 0.0f);
  const QovInput* input = qov->input;
  bool bPressed = input && ((input->mouseState.rgbButtons[0] | input->mouseState.rgbButtons[1]) & 0x80);
  pressLevel = std::clamp(pressLevel + (bPressed ? kPressRate : -kPressRate) * float(dt), 0.0f, 1.0f);
  // The cast truncates, so the last frame shows only at full level: with five frames, 0.5 gives
  // frame 2 and 0.99 gives frame 3.
  auto frame = size_t(pressLevel * float(texture->frames.size() - 1));
  if (texture->frames[frame] != pSkin) setSkin(texture->frames[frame]);
}
