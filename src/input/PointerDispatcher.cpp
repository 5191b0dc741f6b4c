/*
 * Sends click, move, drag and key events to the hovered object, not to whatever lies under the
 * pointer. Since only a press moves the hover, a drag stays with the object it began on.
 */
#include "input/PointerDispatcher.h"

#include "engine/Qov.h"
#include "input/QovInput.h"
#include "net/QovNetwork.h"

namespace {

constexpr float kClickDistance = 2.0f;

bool isButtonDown(const DIMOUSESTATE& state) { return (state.rgbButtons[0] & 0x80) != 0; }

}  // namespace

PointerDispatcher::PointerDispatcher() = default;
PointerDispatcher::~PointerDispatcher() = default;

void PointerDispatcher::tick(QovBase* root) {
  QovInput* input = qov->input;
  if (root && input) {
    int n = input->isKeyDown(QovInput::KEY_TAB) ? 1 : 0;
    underPointer.set(root->findUnderPointer(n));
    // Runs before any other event of the tick, so an object switched off, itself or through an
    // ancestor, gets only the leave event.
    if (hovered.get() && hasEventsOff(hovered.get())) setHover(nullptr);
    bool bDown = isButtonDown(input->mouseState), bWasDown = isButtonDown(input->prevMouseState);
    if (bDown && !bWasDown) {
      pressPosition = input->pointer;
      QovBase* under = underPointer.get();
      // A press on nothing clears the hover; a press on an object with events off leaves it
      // unchanged.
      if (under != hovered.get() && (!under || !hasEventsOff(under))) setHover(under);
    }
    // A release counts as a click only if the pointer ended less than 2 units from the press.
    if (!bDown && bWasDown && (input->pointer - pressPosition).length() < kClickDistance)
      deliver(ObjectEvent::EVENT_CLICK, hovered.get());
    const Vec3& delta = input->pointerDelta;
    if (delta.x != 0.0f || delta.y != 0.0f || delta.z != 0.0f) {
      deliver(ObjectEvent::EVENT_MOVE, hovered.get());
      if (bDown) deliver(ObjectEvent::EVENT_DRAG, hovered.get());
    }
    if (input->getKeyHitRepeat()) deliver(ObjectEvent::EVENT_KEY, hovered.get());
  }
  if (qov->network) THEROLE = nullptr;
}

void PointerDispatcher::setHover(QovBase* object) {
  QovBase* old = hovered.get();
  if (object == old) return;
  if (old) {
    ObjectEvent leave{ObjectEvent::EVENT_HOVER_LEAVE, this, old, this, 0, reinterpret_cast<intptr_t>(object)};
    send(leave);
  }
  hovered.set(object);
  if (hovered.get()) deliver(ObjectEvent::EVENT_HOVER_ENTER, hovered.get());
}

void PointerDispatcher::deliver(int code, QovBase* target) {
  ObjectEvent event{code, this, target ? target : this, this, 0, 0};
  send(event);
}

void PointerDispatcher::send(ObjectEvent& event) {
  QovBase* target = event.target;
  QovBase* parent = fromLink(target->parent);
  if (parent && parent->dispatchEventDown(&event)) return;
  // bEventsOff silences only the target's own handler here; the parent's slots still get the
  // event.
  if (!target->bEventsOff && target->onEvent(&event)) return;
  if (parent) parent->dispatchEventUp(&event);
}

bool PointerDispatcher::hasEventsOff(QovBase* object) {
  for (QovBase* node = object; node; node = fromLink(node->parent))
    if (node->bEventsOff) return true;
  return false;
}
