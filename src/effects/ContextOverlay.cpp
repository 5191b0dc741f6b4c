/*
 * Collects wishes to close the screen in two flags, bSkip from Escape and bDone from the screen
 * itself, and turns them into a request only on a network step. The overlay never closes itself
 * here: it passes its objectUID to the root object. The fade helpers do nothing when there is no
 * application, context manager or wipe.
 */
#include "effects/ContextOverlay.h"

#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/ScreenWipe.h"
#include "game/MyRootObject.h"
#include "input/QovInput.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextOverlay, Context);

namespace {

ScreenWipe* screenFade() {
  ContextManager* manager = application ? application->contextManager : nullptr;
  return manager ? manager->screenWipe : nullptr;
}

}  // namespace

ContextOverlay::ContextOverlay() = default;

ContextOverlay::~ContextOverlay() = default;

void ContextOverlay::onEnter(bool) {}

void ContextOverlay::onExit(bool) {}

bool ContextOverlay::isChatOpen() {
  MyRootObject* root = MyRootObject::get();
  return root && root->chatEntry;
}

void ContextOverlay::setScreenFade(float value, float target) {
  if (ScreenWipe* fade = screenFade()) {
    fade->value = value;
    fade->target = target;
  }
}

void ContextOverlay::setScreenFadeTarget(float target) {
  if (ScreenWipe* fade = screenFade()) fade->target = target;
}

void ContextOverlay::tickContents(double time, double dt) {
  Context::tickContents(time, dt);
  // While chat is open, Escape belongs to the chat entry.
  if (!isChatOpen() && QovInput::isKeyHit(KEY_ESCAPE, qov->input)) bSkip = true;
  requestCloseOnNetTick();
}

void ContextOverlay::requestCloseOnNetTick() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role || !role->bStepped || !(bDone || bSkip)) return;
  // The age is judged at the network step, not at the key press: Escape at 0.70 s still counts if
  // the next step comes at 0.80 s, but is dropped if one comes at 0.74 s. Past the limit the flags
  // stay set, so the request is repeated on later steps while the overlay lasts.
  if (timeInState > GRACE_TIME) {
    if (MyRootObject* root = MyRootObject::get()) root->requestSkipOverlay(objectUID);
  } else {
    bSkip = false;
    bDone = 0;
  }
}
